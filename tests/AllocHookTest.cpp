// The allocation hook itself: counting and failing exactly the n-th one.
#include "AllocHook.h"
#include "Fixture.h"

#include <string>

TEST(AllocHook, FailsExactlyTheNthAllocation) {
    // The countdown goes from 2 to 1 on the first allocation, which succeeds, and from 1 to 0 on
    // the second, which throws; at 0 the third is left alone.
    AllocHook::failNth(2);
    auto* first = new int(1);
    EXPECT_THROW((void)new int(2), std::bad_alloc);
    auto* third = new int(3);
    delete first;
    delete third;
    AllocHook::disarm();
}

TEST(AllocHook, CountsLibraryAllocationsWhereItCan) {
    if (!AllocHook::reachesLibrary())
        GTEST_SKIP() << "the library's allocations do not come through the test program";
    EXPECT_GT(AllocHook::count([] { ds::Document probe(nullptr); }), 0);
}
