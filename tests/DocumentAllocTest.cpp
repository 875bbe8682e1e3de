// A document whose construction runs out of memory part-way gives back
// every hold it took and leaks nothing.
#include "AllocHook.h"
#include "Fixture.h"

namespace {

class DocumentAllocTest : public PlatformTest {};

TEST_F(DocumentAllocTest, FailedConstructionGivesBackEveryHold) {
    if (!AllocHook::reachesLibrary())
        GTEST_SKIP() << "the library's allocations do not come through the test program";
    StandIn::mapBin(StandIn::sessionName("Shared"));
    StandIn::mapBin("Shared");
    ds::Document keeper("Shared");
    int failures = 0;
    // Each pass moves the failing allocation one further: n = 1 fails the first, and the pass in
    // which construction finishes ends the loop.
    for (long n = 1;; ++n) {
        AllocHook::failNth(n);
        bool built = false;
        try {
            ds::Document doc("C:\\dir\\Shared");
            built = true;
        } catch (const std::bad_alloc&) {
            ++failures;
        }
        AllocHook::disarm();
        // By now doc is gone, thrown out of or destroyed at the end of the try block, so the one
        // holder left must be keeper.
        EXPECT_EQ(holders("Shared"), 1) << "failure point " << n;
        EXPECT_EQ(holders(StandIn::sessionName("Shared")), 1) << "failure point " << n;
        if (built)
            break;
    }
    EXPECT_GT(failures, 0);
}

}  // namespace
