// dshost: the console host of the document system on the stand-in
// platform. Parses the options and runs commands from a script, a pipe or
// the prompt.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "Host.h"
#include "Input.h"
#include "Output.h"
#include "Prompt.h"

namespace {

/// Exit status of a usage error and of an input or output failure.
constexpr int kUsageOrIoFailed = 2;
/// Output is handed on in blocks of this size.
constexpr std::size_t kOutputBlock = 64 * 1024;

const char* const kFooter =
    "Commands come one a line from SCRIPT, or from standard input (- or none);\n"
    "at a terminal with a prompt, line editing, history and Tab completion.\n"
    "Type help for the commands. Exit status: 0 every command accepted,\n"
    "1 a command rejected, 2 a usage error or input or output failed,\n"
    "3 a check found a holder count that disagrees.";

/// Whether a person types the input: a console on Windows (the NUL device
/// passes _isatty but is no console), a terminal elsewhere.
bool stdinIsTerminal() {
#if defined(_WIN32)
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

/// Whether \p path names a folder.
bool isFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR;
}

/// Which of the standard streams 0, 1, 2 were closed at start. Each closed
/// one is opened on the null device, so that no file the host opens later
/// takes its place.
struct ClosedStreams {
    bool in = false, out = false, err = false;
};

ClosedStreams reserveStandardStreams() {
    ClosedStreams closed;
#if !defined(_WIN32)
    bool* flags[] = {&closed.in, &closed.out, &closed.err};
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            *flags[fd] = true;
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);  // takes the lowest free: fd
        }
    }
#endif
    return closed;
}

}  // namespace

int main(int argc, char** argv) {
    // The prompt's line editor decodes the typed bytes in the character
    // set of the user's locale; in the C locale it would drop every byte
    // beyond ASCII ("Gehäuse" would become "Gehuse"). Only the character
    // set: numbers and messages stay as the host writes them.
    std::setlocale(LC_CTYPE, "");
    const ClosedStreams closed = reserveStandardStreams();
    OutputBuffer out_buffer(stdout, kOutputBlock);
    OutputBuffer err_buffer(stderr, 0);
    std::ostream out(&out_buffer);
    std::ostream err(&err_buffer);
    auto finish = [&](int status) {
        out.flush();
        if (out_buffer.failed()) {
            err << "dshost: cannot write standard output: " << out_buffer.failure() << std::endl;
            return status == 0 || status == 1 ? kUsageOrIoFailed : status;
        }
        return status;
    };
    if (closed.out) {
        err << "dshost: cannot write standard output: it is closed" << std::endl;
        return kUsageOrIoFailed;
    }

    Host::Options options;
    std::string script;
    CLI::App app{"Runs the document system on the stand-in platform and executes commands.",
                 "dshost"};
    app.footer(kFooter);
    app.set_version_flag("--version", "dshost " DS_VERSION " (DocumentSystem " DS_VERSION ")",
                         "Print the version and exit");
    app.add_flag("--keep-going", options.keep_going,
                 "Go on after a rejected command (the exit status still says so)");
    app.add_flag("--journal", options.journal,
                 "Print every platform call from the start, as journal on does");
    app.add_flag("--quiet", options.quiet, "Print results and errors only: no notifications");
    bool to_stderr = false;
    app.add_flag("--to-stderr", to_stderr,
                 "Print everything on standard error, leaving standard output to what graph - "
                 "writes");
    app.add_flag("--check", options.check,
                 "After every command, check each bin's holder count against the library's "
                 "holds; a violation stops with exit status 3");
    app.add_option("script", script, "The commands to run; - or none: standard input")
        ->type_name("SCRIPT");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return finish(app.exit(e, out, err));
    } catch (const CLI::CallForVersion& e) {
        return finish(app.exit(e, out, err));
    } catch (const CLI::ParseError& e) {
        err << "dshost: " << e.what() << " (dshost --help lists the options)" << std::endl;
        return kUsageOrIoFailed;
    }

    const bool from_stdin = script.empty() || script == "-";
    const std::string source = from_stdin ? std::string("<stdin>") : script;
    if (from_stdin && closed.in) {
        err << "dshost: " << source << ": cannot read: standard input is closed" << std::endl;
        return finish(kUsageOrIoFailed);
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, std::fclose);
    if (!from_stdin) {
        file.reset(std::fopen(script.c_str(), "rb"));
        // A folder opens on Linux and fails to on Windows; it is told alike.
        const bool folder = isFolder(script);
        if (!file || folder) {
            const char* reason = folder ? "Is a directory" : std::strerror(errno);
            err << "dshost: cannot open " << script << ": " << reason << std::endl;
            return finish(kUsageOrIoFailed);
        }
    }
    options.interactive = from_stdin && stdinIsTerminal();
#if defined(_WIN32)
    // Bytes as they are: CR LF and Ctrl-Z are the reader's business.
    if (from_stdin && !options.interactive)
        _setmode(_fileno(stdin), _O_BINARY);
#endif

    // With --to-stderr, the host's lines go to standard error, buffered as
    // standard output's are (the host flushes them before each error line).
    OutputBuffer lines_buffer(stderr, kOutputBlock);
    std::ostream lines_to_stderr(&lines_buffer);
    std::ostream& lines = to_stderr ? lines_to_stderr : out;

    std::unique_ptr<LineSource> input;
#if defined(DS_HOST_EDITLINE)
    if (options.interactive) {
        try {
            input = std::make_unique<PromptLineSource>(historyFile(), Host::completions);
        } catch (const std::system_error& e) {
            err << "dshost: cannot start the prompt: " << e.what() << std::endl;
            return finish(kUsageOrIoFailed);
        }
    }
#elif defined(_WIN32)
    if (options.interactive) {
        try {
            input = std::make_unique<ConsoleLineSource>(stdin, lines);
        } catch (const std::system_error& e) {
            err << "dshost: cannot start the prompt: " << e.what() << std::endl;
            return finish(kUsageOrIoFailed);
        }
    }
#endif
    if (!input)
        input = std::make_unique<StreamLineSource>(from_stdin ? stdin : file.get(),
                                                   options.interactive ? &lines : nullptr);

    Host::Status status;
    {
        Host host(lines, err, out);
        status = host.run(*input, source, options);
    }
    lines.flush();
    return finish(status);
}
