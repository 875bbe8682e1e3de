// The interactive prompt of the console host: line editing, history kept
// in a file, and completion of commands and names (libedit).
#include "Prompt.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(DS_HOST_EDITLINE)
#include <sys/stat.h>

#include <editline/readline.h>
#endif

#if defined(DS_HOST_EDITLINE)

namespace {

/// The candidates of the completion in progress (libedit's callbacks take
/// no context).
Completions g_completions;
std::vector<std::string> g_candidates;

char* nextCandidate(const char* prefix, int state) {
    static std::size_t next = 0;
    if (state == 0)
        next = 0;
    const std::size_t length = std::strlen(prefix);
    while (next < g_candidates.size()) {
        const std::string& candidate = g_candidates[next++];
        if (candidate.compare(0, length, prefix) == 0)
            return strdup(candidate.c_str());  // readline frees it
    }
    return nullptr;
}

char** complete(const char* prefix, int start, int) {
    rl_attempted_completion_over = 1;  // never file names
    bool first_word = true;
    for (int i = 0; i < start; ++i)
        if (rl_line_buffer[i] != ' ' && rl_line_buffer[i] != '\t')
            first_word = false;
    g_candidates = g_completions ? g_completions(first_word) : std::vector<std::string>();
    return rl_completion_matches(prefix, nextCandidate);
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
    // Words break at blanks only: names hold backslashes, dots and colons.
    static char breaks[] = " \t\"";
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
