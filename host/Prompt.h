// The interactive prompt of the console host: line editing, history kept
// in a file, and completion of commands and names (libedit).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Input.h"
#include "Interrupt.h"

/// The words Tab completes: command names for the first word of a line,
/// names (documents, bins) for the others.
using Completions = std::function<std::vector<std::string>(bool first_word)>;

#if defined(DS_HOST_EDITLINE)

/// Reads lines at a terminal through libedit's readline interface. Ctrl-C
/// drops the line being typed and prompts again; Ctrl-D on an empty line
/// ends the input. One at a time in a process: the library it wraps has
/// one global state.
class PromptLineSource : public LineSource {
public:
    /// Loads the history from \p history_file (none when empty).
    PromptLineSource(std::string history_file, Completions completions);
    PromptLineSource(const PromptLineSource&) = delete;
    PromptLineSource& operator=(const PromptLineSource&) = delete;
    /// Saves the history.
    ~PromptLineSource() override;
    Result read(std::string& line, const char* prompt) override;

private:
    InterruptCatcher interrupts_;
    std::string history_file_;
    std::string last_added_;  // the line history has last; a repeat is not added
};

#endif

#if defined(_WIN32)

/// Reads lines typed at a Windows console. Ctrl-C drops the line being
/// typed and prompts again, as at the Linux prompt; Ctrl-Z on a line of its
/// own ends the input.
class ConsoleLineSource : public LineSource {
public:
    /// Reads \p console (not owned), showing the prompt on \p prompt_out.
    ConsoleLineSource(std::FILE* console, std::ostream& prompt_out);
    Result read(std::string& line, const char* prompt) override;

private:
    InterruptCatcher interrupts_;
    std::FILE* console_;
    std::ostream& prompt_out_;
    StreamLineSource lines_;
};

#endif

/// Where the prompt keeps its history: $XDG_STATE_HOME/dshost/history, or
/// ~/.local/state/dshost/history; the folder is made when missing. Empty
/// when neither variable names a folder.
std::string historyFile();
