// What destroying the System at process exit leaves behind. The checks run
// from StandIn::atUnload, after the library's statics are gone, and end the
// process with a failing exit code when one does not hold.
#include <gtest/gtest.h>

#include <cstdio>

#include "DocumentSystem.h"
#include "StandIn.h"

namespace {

namespace ds = TALVOR::KELM::Ds;

int emissions = 0;                        // slot calls so far
KsObjDoc* globalWhenSlotsWent = nullptr;  // KgOg when a slot was last destroyed
// The documents left listed: nothing deletes them, by design, and this
// keeps them reachable for the leak checker.
ds::Document* listedAtExit[2] = {};

// A slot that counts its calls and notes KgOg whenever a copy of it goes;
// the last copies go with the System.
struct CountingSlot {
    void operator()(ds::Document*) const { ++*calls; }
    ~CountingSlot() { globalWhenSlotsWent = KgOg; }
    int* calls;
};

TEST(SystemExit, TheSystemGoesFirstAndDisconnectsEverySlot) {
    StandIn::reset();
    ds::System* sys = ds::System::instance();
    sys->init();
    ds::Document* kept = listedAtExit[0] = sys->createDocument("Kept");
    ASSERT_NE(kept, nullptr);
    boost::signals2::connection connections[] = {
        sys->documentCreated.connect(CountingSlot{&emissions}),
        sys->documentDeleting.connect(CountingSlot{&emissions}),
        sys->documentAdded.connect(CountingSlot{&emissions}),
        sys->documentRemoving.connect(CountingSlot{&emissions}),
    };
    for (const auto& c : connections)
        ASSERT_TRUE(c.connected());
    ASSERT_NE(listedAtExit[1] = sys->createDocument("Second"), nullptr);
    ASSERT_EQ(emissions, 2);
    KgOm = kept->object();  // a deleted document would have set KgOm to KgOg

    KsObjDoc* keptRecord = kept->object();
    KsObjDoc* session = ds::Document::Global.object();
    StandIn::atUnload([connections, keptRecord, session]() -> int {
        int failed = 0;
        for (const auto& c : connections)
            if (c.connected())
                failed = 1;
        if (emissions != 2)
            failed = 2;  // no signal is emitted at exit
        if (KgOm != keptRecord)
            failed = 3;  // no document is deleted at exit
        if (globalWhenSlotsWent != session)
            failed = 4;  // the session document outlived the System
        if (KgOg != nullptr)
            failed = 5;  // the session document has gone by now
        if (failed)
            std::fprintf(stderr, "SystemExit: check %d failed\n", failed);
        return failed;
    });
}

}  // namespace
