// ds-platform-check: checks that the platform libraries this program is
// linked with (KELM_Om, KELM_Core, KELM_Base) give what the DocumentSystem
// library relies on; exits 1 when a rule fails, 3 when none fails but a
// rule could not be checked.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Rules.h"
#include "Verdict.h"

namespace {

constexpr char kUsage[] =
    "usage: ds-platform-check [--stored NAME]... [--stored-session DOCUMENT]...\n"
    "                         [--list] [--version] [--help]\n"
    "Checks the platform libraries this program runs with against what the\n"
    "DocumentSystem library relies on, one rule a line, and ends with a line\n"
    "that counts the rules passed, failed and not checked, naming the last.\n"
    "Exit status: 0 every rule passed and was checked whole; 1 a rule failed;\n"
    "2 a usage error; 3 no rule failed, but a rule could not be checked (its\n"
    "line begins \"unchecked\"; give the names it asks for).\n"
    "  --stored NAME  an ordinary bin in storage and not in memory, which\n"
    "                 OmBinLocate must locate (repeatable)\n"
    "  --stored-session DOCUMENT\n"
    "                 a document name whose session bin (named as OmDocBufPath\n"
    "                 names it) is in storage and not in memory (repeatable)\n"
    "  --list         print the rules and what each means, run nothing\n"
    "  --version      print the version and exit\n"
    "  --help         print this text\n";

// Returns 2, so main can return the call itself.
int usageError(const char* reason) {
    std::fprintf(stderr, "ds-platform-check: %s\n%s", reason, kUsage);
    return 2;
}

// The last line: the counts, and the rules this run could not check.
void printSummary(int passed, int failed, const std::vector<std::string>& unchecked) {
    std::printf("%d passed, %d failed", passed, failed);
    // Without unchecked rules the line is just the two counts, such as 20 passed, 0 failed.
    if (!unchecked.empty()) {
        std::printf(", %s not checked:", std::to_string(unchecked.size()).c_str());
        for (const std::string& rule : unchecked)
            std::printf(" %s", rule.c_str());
        std::printf(" (give --stored and --stored-session)");
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Arguments are taken left to right. --help, --version and --list act at once, so what follows
    // them is not looked at, while a bad argument before them is still a usage error.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            // The literals are joined at compile time, so DS_CHECK_VERSION must itself be a string
            // literal.
            std::puts("ds-platform-check " DS_CHECK_VERSION " (DocumentSystem " DS_CHECK_VERSION ")");
            return 0;
        }
        if (std::strcmp(arg, "--list") == 0) {
            for (const Rule& rule : rules())
                std::printf("%-24s %s\n", rule.name, rule.meaning);
            return 0;
        }
        const bool stored = std::strcmp(arg, "--stored") == 0;
        if (stored || std::strcmp(arg, "--stored-session") == 0) {
            // A missing or empty value is refused. Other text is taken as the name, even if it
            // looks like an option: --stored --list stores the name --list.
            if (i + 1 >= argc || !*argv[i + 1])
                return usageError(stored ? "--stored needs a bin name"
                                         : "--stored-session needs a document name");
            (stored ? options.stored : options.storedSessions).emplace_back(argv[++i]);
            continue;
        }
        // The temporary string lives until usageError has returned, so the pointer stays valid
        // while it prints.
        return usageError((std::string("unknown argument ") + arg).c_str());
    }

    int passed = 0;
    int failed = 0;
    std::vector<std::string> unchecked;
    // Each rule runs even after an earlier one failed, with its own verdict and in the order
    // rules() gives. That order matters, because the start rule sets up services and globals that
    // the stop rule takes down.
    for (const Rule& rule : rules()) {
        Verdict verdict(rule.name);
        rule.check(verdict, options);
        // Failure is asked first, so a rule that both failed and left a part unchecked counts
        // once, as failed.
        if (!verdict.passed()) {
            ++failed;
        } else if (!verdict.checked()) {
            unchecked.emplace_back(rule.name);
        } else {
            ++passed;
            std::printf("pass %s\n", rule.name);
        }
    }
    printSummary(passed, failed, unchecked);
    // A failure outranks an unchecked rule: 1 failed and 2 unchecked exit with 1, 0 failed and 2
    // unchecked with 3.
    if (failed != 0)
        return 1;
    return unchecked.empty() ? 0 : 3;
}
