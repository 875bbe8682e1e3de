// The module's program, on the application's platform: opens and closes a document.
#include <cstdio>

#include "tracker.h"

using TALVOR::KELM::Ds::System;

int main() {
    System& system = *System::instance();
    system.init();
    int result = 0;
    {
        DocumentTracker tracker(system);
        system.createDocument("Bracket");
        if (tracker.names().size() != 1)
            result = 1;
        system.clearDocuments();
        if (!tracker.names().empty())
            result = 1;
    }
    system.exit();
    std::printf("tracker_app: %s\n", result ? "FAILED" : "ok");
    return result;
}
