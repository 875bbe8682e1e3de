// The host application of the subproject check: starts and stops the System.
#include <cstdio>

#include "DocumentSystem.h"

int main() {
    TALVOR::KELM::Ds::System& system = *TALVOR::KELM::Ds::System::instance();
    system.init();
    const int open = system.count();
    system.exit();
    std::printf("parent_app: %d documents open\n", open);
    return open == 0 ? 0 : 1;
}
