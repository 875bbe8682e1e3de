// Faults the state-machine fuzzer and the out-of-memory sweep found, each
// kept as the smallest case that shows it.
#include "Fixture.h"

#include <memory>

namespace {

class FuzzFindings : public PlatformTest {};

// A document named like another bin's backup ("A.bak") holds that bin;
// releasing "A" must not unmap it from under the document's Database.
TEST_F(FuzzFindings, ReleaseKeepsAHeldBinNamedLikeTheBackup) {
    auto a = std::make_unique<ds::Document>("A");
    auto bak = std::make_unique<ds::Document>("A.bak");
    KsObjBin* held = bak->targetDatabase()->object();

    a.reset();
    EXPECT_EQ(StandIn::bin("A.bak"), held);
    EXPECT_EQ(holders("A.bak"), 1);

    bak.reset();
    EXPECT_FALSE(mapped("A.bak"));
}

// An unheld backup bin still goes with its bin.
TEST_F(FuzzFindings, ReleaseStillUnmapsAnUnheldBackup) {
    auto a = std::make_unique<ds::Document>("A");
    StandIn::mapBin("A.bak");
    a.reset();
    EXPECT_FALSE(mapped("A.bak"));
}

}  // namespace
