// Out of memory in the middle of a rebuild: every allocation of the rebuild
// is made to fail in turn.
#include "AllocHook.h"
#include "Fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

constexpr int Rebuild = ds::Document::UpdateRebuild;
constexpr int Release = ds::Document::UpdateRelease;

}  // namespace

class UpdateOomTest : public PlatformTest {};

// The document's holds and map stay as they were, error reporting is on
// again and the lister's array is freed. Bin names are short, so that the
// stand-in's own calls allocate nothing.
TEST_F(UpdateOomTest, AllocationFailureLeavesEverythingAsBefore) {
    if (!AllocHook::reachesLibrary())
        GTEST_SKIP() << "the library's allocations do not come through the test program";

    const Names bins = {"A", "B", "C", "D", "E"};
    const Names before = {"A", "B", "C", "Doc"};
    const Names after = {"E", "B", "D", "C", "B"};
    bool completed = false;
    long failedRuns = 0;
    for (long n = 1; !completed && n < 100; ++n) {
        SCOPED_TRACE("failing allocation " + std::to_string(n));
        SetUp();
        for (const auto& name : bins)
            StandIn::mapBin(name);
        auto doc = std::make_unique<ds::Document>("Doc");
        KgOm = doc->object();
        StandIn::setReferencedBins(before);
        doc->update(Rebuild);
        StandIn::setModifyCount("A", 3);  // changed since recorded

        // The lister hands out an array made before the failure is armed.
        KsBinName* array = StandIn::allocNames(after);
        const int size = static_cast<int>(after.size());
        StandIn::setLister([&array, size](int* count, KsBinName** names) {
            *names = array;
            *count = size;
            array = nullptr;
        });
        const long failures = AllocHook::failures;
        bool threw = false;
        AllocHook::failNth(n);
        try {
            doc->update(Rebuild);
        } catch (const std::bad_alloc&) {
            threw = true;
            ++failedRuns;
        }
        AllocHook::disarm();

        EXPECT_EQ(StandIn::liveBlocks(), 0);
        EXPECT_EQ(StandIn::badFrees(), 0);
        EXPECT_EQ(StandIn::errorsDisabled(), 0);
        EXPECT_TRUE(StandIn::unmapped().empty() || !threw);
        if (!threw) {
            EXPECT_EQ(AllocHook::failures, failures) << "a failure was swallowed";
            EXPECT_EQ(StandIn::unmapped(), Names{"A"});
            EXPECT_FALSE(doc->isReferencedModified());
            completed = true;
        } else {
            for (const char* name : {"A", "B", "C"})
                EXPECT_EQ(holders(name), 1) << name;
            EXPECT_EQ(holders("D"), 0);
            EXPECT_EQ(holders("E"), 0);
            EXPECT_EQ(holders("Doc"), 1);
            EXPECT_TRUE(doc->isReferencedModified());  // A's old recorded count
            doc->update(Release);
            for (const auto& name : bins)
                EXPECT_EQ(holders(name), 0) << name;
        }
        doc.reset();
        TearDown();
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failedRuns, 0);
}
