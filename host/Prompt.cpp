// The interactive prompt of the console host: line editing, history kept
// in a file, and completion of commands and names (libedit); at a Windows
// console, lines that Ctrl-C drops.
#include "Prompt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <utility>

#if defined(DS_HOST_EDITLINE)
#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <memory>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <editline/readline.h>

#include "Completion.h"
#endif

#if defined(DS_HOST_EDITLINE)

namespace {

/// The state libedit's callbacks need (they take no context): the names
/// to complete, the completion in progress, and what wakes the key reader
/// on Ctrl-C.
Completions g_completions;
std::vector<std::string> g_candidates;
int g_wake_fd = -1;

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

/// libedit's key reader: the next character typed, or EOF at the end of the
/// input and when Ctrl-C woke it (the caller tells the two apart). Waits
/// on the terminal and the Ctrl-C pipe together, so that a SIGINT that
/// comes just before the wait is not missed.
int readKey(std::FILE* in) {
    const int fd = in ? fileno(in) : STDIN_FILENO;
    std::mbstate_t state{};
    for (;;) {
        pollfd waits[2] = {{g_wake_fd, POLLIN, 0}, {fd, POLLIN, 0}};
        if (poll(waits, 2, -1) == -1) {
            if (errno == EINTR)
                continue;
            return EOF;
        }
        if (waits[0].revents & POLLIN)
            return EOF;
        if (!(waits[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
            continue;
        char byte = 0;
        const ssize_t count = ::read(fd, &byte, 1);
        if (count == -1 && errno == EINTR)
            continue;
        if (count != 1)
            return EOF;
        // libedit takes the value as a wide character: bytes are decoded
        // in the locale, as its own reader does.
        wchar_t wide = 0;
        const std::size_t used = std::mbrtowc(&wide, &byte, 1, &state);
        if (used == static_cast<std::size_t>(-2))
            continue;  // more bytes of the character to come
        if (used == static_cast<std::size_t>(-1)) {
            state = std::mbstate_t{};  // an invalid byte is dropped
            continue;
        }
        return static_cast<int>(wide);
    }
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
    g_wake_fd = interrupts_.wakeFd();
    // Before libedit starts (the history calls start it): it installs the
    // key reader only then.
    rl_getc_function = readKey;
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
    g_wake_fd = -1;
}

LineSource::Result PromptLineSource::read(std::string& line, const char* prompt) {
    overlong_ = false;
    interrupts_.take();  // a Ctrl-C while a command ran is not one at the prompt
    std::unique_ptr<char, void (*)(void*)> text(nullptr, std::free);
    for (;;) {
        text.reset(readline(prompt));
        if (!interrupts_.take())
            break;
        // Ctrl-C: the line typed so far is dropped, and a new prompt shown.
        std::FILE* screen = rl_outstream ? rl_outstream : stdout;
        std::fputs("^C\n", screen);
        std::fflush(screen);
    }
    if (!text)
        return Result::End;
    line.assign(text.get());
    if (line.size() > kMaxLine) {
        line.resize(kMaxLine);
        overlong_ = true;
    }
    // The history keeps the command without the blanks after it, such as
    // the space a completion adds, so that a recalled line is the command.
    const std::size_t end = line.find_last_not_of(" \t");
    if (end != std::string::npos) {
        const std::string entry = line.substr(0, end + 1);
        if (entry != last_added_) {
            add_history(entry.c_str());
            last_added_ = entry;
        }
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

#if defined(_WIN32)

namespace {

// How long a read that ended without a line waits for the Ctrl-C that may
// have ended it.
constexpr unsigned kInterruptWaitMs = 250;

}  // namespace

ConsoleLineSource::ConsoleLineSource(std::FILE* console, std::ostream& prompt_out)
    : console_(console), prompt_out_(prompt_out), lines_(console, &prompt_out) {}

LineSource::Result ConsoleLineSource::read(std::string& line, const char* prompt) {
    if (interrupts_.take())
        interrupts_.dropTyped();  // Ctrl-C while a command ran: its Enter goes
    for (;;) {
        const Result result = lines_.read(line, prompt);
        overlong_ = lines_.overlong();
        if (result == Result::Line) {
            if (!interrupts_.take())
                return result;
            // The line read went on through Ctrl-C and ended at its Enter.
        } else if (interrupts_.takeWithin(kInterruptWaitMs)) {
            // Ctrl-C ended the read, and the console dropped what was typed.
            std::clearerr(console_);
            interrupts_.dropTyped();
        } else {
            failure_ = lines_.failure();
            return result;
        }
        prompt_out_ << "^C\n";
    }
}

#endif
