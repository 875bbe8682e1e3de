// ds-platform-check: checks that the platform libraries this program is
// linked with (KELM_Om, KELM_Core, KELM_Base) give what the DocumentSystem
// library relies on; exits 1 when a rule fails.
#include <cstdio>
#include <cstring>
#include <string>

#include "Rules.h"
#include "Verdict.h"

namespace {

constexpr char kUsage[] =
    "usage: ds-platform-check [--stored NAME]... [--list] [--help]\n"
    "Checks the platform libraries this program runs with against what the\n"
    "DocumentSystem library relies on, one rule a line; exits 0 when every\n"
    "rule passes, 1 when one fails, 2 on a usage error.\n"
    "  --stored NAME  an ordinary bin in storage and not in memory, which\n"
    "                 OmBinLocate must locate (repeatable; without it a\n"
    "                 located bin is not checked)\n"
    "  --list         print the rules and what each means, run nothing\n"
    "  --help         print this text\n";

int usageError(const char* reason) {
    std::fprintf(stderr, "ds-platform-check: %s\n%s", reason, kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(arg, "--list") == 0) {
            for (const Rule& rule : rules())
                std::printf("%-24s %s\n", rule.name, rule.meaning);
            return 0;
        }
        if (std::strcmp(arg, "--stored") == 0) {
            if (i + 1 >= argc || !*argv[i + 1])
                return usageError("--stored needs a bin name");
            options.stored.emplace_back(argv[++i]);
            continue;
        }
        return usageError((std::string("unknown argument ") + arg).c_str());
    }

    int passed = 0;
    int failed = 0;
    for (const Rule& rule : rules()) {
        Verdict verdict(rule.name);
        rule.check(verdict, options);
        if (verdict.passed()) {
            ++passed;
            std::printf("pass %s\n", rule.name);
        } else {
            ++failed;
        }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
