// A host that asks whether the library loaded serves the header it was compiled with, and says so.
#include "DocumentSystem.h"

#include <cstdio>

int main() {
    const bool served = TALVOR::KELM::Ds::libraryMatchesHeader();
    std::printf("%s: header %d, library %d\n", served ? "served" : "refused", DS_VERSION,
                TALVOR::KELM::Ds::libraryVersion());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
