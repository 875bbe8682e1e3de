// dshost: the console host of the document system on the stand-in
// platform. Reads commands from a script file or standard input.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#if defined(_WIN32)
#include <io.h>
#define DS_ISATTY _isatty
#define DS_FILENO _fileno
#else
#include <unistd.h>
#define DS_ISATTY isatty
#define DS_FILENO fileno
#endif

#include "Host.h"

namespace {

const char* const kUsage =
    "usage: dshost [--keep-going] [SCRIPT]\n"
    "Runs the document system on the stand-in platform and executes commands,\n"
    "one a line, from SCRIPT or from standard input (- or none).\n"
    "A script stops at its first rejected command with exit status 1,\n"
    "unless --keep-going is given. Type help at the prompt for the commands.\n";

}  // namespace

int main(int argc, char** argv) {
    Host::Options options;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep-going") == 0) {
            options.keep_going = true;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::cout << kUsage;
            return 0;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::cerr << "dshost: unknown option " << argv[i] << "\n" << kUsage;
            return 2;
        } else if (!script.empty()) {
            std::cerr << "dshost: more than one script\n" << kUsage;
            return 2;
        } else {
            script = argv[i];
        }
    }

    std::ifstream file;
    if (!script.empty() && script != "-") {
        file.open(script, std::ios::binary);
        if (!file) {
            std::cerr << "dshost: cannot open " << script << '\n';
            return 2;
        }
    }
    bool from_file = file.is_open();
    options.interactive = !from_file && DS_ISATTY(DS_FILENO(stdin));

    Host host(std::cout, std::cerr);
    return host.run(from_file ? static_cast<std::istream&>(file) : std::cin,
                    from_file ? script : std::string("<stdin>"), options);
}
