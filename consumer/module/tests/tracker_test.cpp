// The module's test on the stand-in: the tracker follows the System, and the stand-in's journal saw it.
#include <cstdio>

#include "StandIn.h"
#include "tracker.h"

using TALVOR::KELM::Ds::System;

int main() {
    StandIn::reset();
    // Switched on after the reset and before init, so what init does can be recorded too.
    StandIn::setJournal(true);
    System& system = *System::instance();
    system.init();
    int failures = 0;
    {
        // The block ends the tracker, and with it its two connections, before system.exit() runs.
        DocumentTracker tracker(system);
        // Stored first, so the bin is there when createDocument runs.
        StandIn::addStoredBin("Bracket");
        system.createDocument("Bracket");
        if (tracker.names() != std::vector<std::string>{"Bracket"}) {
            std::printf("tracker_test: FAILED: the tracker did not see Bracket\n");
            ++failures;
        }
        // Only asks that something was recorded, not what.
        if (StandIn::journal().empty()) {
            std::printf("tracker_test: FAILED: the stand-in's journal is empty\n");
            ++failures;
        }
        system.clearDocuments();
    }
    system.exit();
    StandIn::reset();
    std::printf("tracker_test: %s\n", failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}
