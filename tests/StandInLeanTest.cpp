// The stand-in's lean mode: once warm, its object manager's calls for a
// document's bins allocate (next to) nothing, freed records are handed out
// again, no unmapped names are kept, and a reset turns the mode off.
#include "AllocHook.h"
#include "Fixture.h"

#include <string>
#include <vector>

namespace {

class StandInLean : public PlatformTest {
protected:
    void TearDown() override {
        AllocHook::exempt = nullptr;
        PlatformTest::TearDown();
    }
    // Names longer than any short-string buffer, so that a copy would show.
    static std::vector<std::string> names(int count) {
        std::vector<std::string> made;
        for (int i = 0; i < count; ++i)
            made.push_back("a-document-name-beyond-small-strings-" + std::to_string(i));
        return made;
    }
    // Makes and unmaps a buffer and a target bin for each name, renaming
    // each target on the way, as a document's creation, rename and deletion
    // do; returns the allocations the platform made meanwhile.
    static long cycle(const std::vector<std::string>& documents) {
        AllocHook::exempt = [] { return StandIn::platformDepth() == 0; };
        return AllocHook::count([&] {
            for (const std::string& name : documents) {
                char session[KELM_NAME_SIZE] = {};
                char path[KELM_NAME_SIZE] = {};
                OmDocBufPath(name.c_str(), session, KELM_NAME_SIZE, path, KELM_NAME_SIZE);
                KsObjBin* buffer = nullptr;
                KsObjBin* target = nullptr;
                ASSERT_EQ(OmDocNewBuf(path, &buffer), 0);
                ASSERT_EQ(OmDocNewBin(name.c_str(), &target), 0);
                const std::string renamed = name + "-renamed";
                ASSERT_EQ(OmBinRemove(name.c_str(), 0), 0);
                ASSERT_EQ(OmNameSet(target, renamed.c_str()), 0);
                ASSERT_EQ(OmBinMap(target), 0);
                ASSERT_EQ(OmBinUnMap(session, 0), 0);
                ASSERT_EQ(OmBinUnMap(renamed.c_str(), 0), 0);
            }
        });
    }
};

TEST_F(StandInLean, WarmCallsAllocateNextToNothing) {
    if (!AllocHook::reachesLibrary())
        GTEST_SKIP() << "allocations do not come through the test program";
    const std::vector<std::string> documents = names(2000);
    cycle(documents);
    const long plain = cycle(documents);
    if (plain == 0)
        GTEST_SKIP() << "the stand-in's allocations do not come through the test program";
    StandIn::setLean(true);
    cycle(documents);
    const long lean = cycle(documents);
    // A flat table rehashes now and then after erases; nothing else allocates.
    EXPECT_LE(lean, 4) << "the default mode made " << plain;
    EXPECT_GE(plain, static_cast<long>(documents.size()));
}

TEST_F(StandInLean, HandsFreedRecordsOutAgainAndKeepsNoUnmappedNames) {
    StandIn::setLean(true);
    KsObjBin* first = StandIn::mapBin("First");
    StandIn::dropBin("First");
    EXPECT_EQ(StandIn::mapBin("Second"), first);
    EXPECT_EQ(OmBinUnMap("Second", 0), 0);
    EXPECT_TRUE(StandIn::unmapped().empty());
    EXPECT_EQ(StandIn::mapBin("Third"), first);
    EXPECT_EQ(StandIn::bin("Third")->map_count, 0);

    StandIn::reset();
    ASSERT_NE(StandIn::mapBin("Fourth"), nullptr);
    EXPECT_EQ(OmBinUnMap("Fourth", 0), 0);
    EXPECT_EQ(StandIn::unmapped(), std::vector<std::string>{"Fourth"});
}

}  // namespace
