// The interactive prompt of the console host: line editing, history kept
// in a file, and completion of commands and names (libedit).
#include "Prompt.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(DS_HOST_EDITLINE)
#include <algorithm>

#include <sys/stat.h>

#include <editline/readline.h>

#include "Completion.h"
#endif

#if defined(DS_HOST_EDITLINE)

namespace {

/// The names to complete and the completion in progress (libedit's
/// callbacks take no context).
Completions g_completions;
std::vector<std::string> g_candidates;

/// Hands libedit every text of the completion in progress: they are
/// already chosen and quoted for the word being typed.
char* nextCandidate(const char*, int state) {
    static std::size_t next = 0;
    if (state == 0)
        next = 0;
    if (next < g_candidates.size())
        return strdup(g_candidates[next++].c_str());  // libedit frees it
    return nullptr;
}

char** complete(const char*, int start, int end) {
    rl_attempted_completion_over = 1;  // never file names
    const std::size_t length = std::strlen(rl_line_buffer);
    const std::string line(rl_line_buffer, std::min(static_cast<std::size_t>(end), length));
    const std::vector<std::string> names =
        g_completions ? g_completions(typedWord(line).first) : std::vector<std::string>();
    g_candidates = completionTexts(line, static_cast<std::size_t>(start), names);
    if (g_candidates.empty())
        return nullptr;
    return rl_completion_matches("", nextCandidate);
}

/// Makes \p dir and its parents (mode 0700 for new ones).
void makeFolders(const std::string& dir) {
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        mkdir(dir.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            break;
    }
}

}  // namespace

PromptLineSource::PromptLineSource(std::string history_file, Completions completions)
    : history_file_(std::move(history_file)) {
    g_completions = std::move(completions);
    rl_readline_name = "dshost";
    rl_attempted_completion_function = complete;
    // Words break at blanks only: names hold backslashes, dots and colons,
    // and completion reads the quotes itself.
    static char breaks[] = " \t";
    rl_basic_word_break_characters = breaks;
    using_history();
    stifle_history(1000);
    if (!history_file_.empty())
        read_history(history_file_.c_str());
}

PromptLineSource::~PromptLineSource() {
    if (!history_file_.empty())
        write_history(history_file_.c_str());
    g_completions = nullptr;
    g_candidates.clear();
}

LineSource::Result PromptLineSource::read(std::string& line, const char* prompt) {
    overlong_ = false;
    char* text = readline(prompt);
    if (!text)
        return Result::End;
    line.assign(text);
    std::free(text);
    if (line.size() > kMaxLine) {
        line.resize(kMaxLine);
        overlong_ = true;
    }
    if (line.find_first_not_of(" \t") != std::string::npos && line != last_added_) {
        add_history(line.c_str());
        last_added_ = line;
    }
    return Result::Line;
}

std::string historyFile() {
    std::string dir;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        dir = state;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        dir = std::string(home) + "/.local/state";
    else
        return std::string();
    dir += "/dshost";
    makeFolders(dir);
    return dir + "/history";
}

#else

std::string historyFile() {
    return std::string();
}

#endif
