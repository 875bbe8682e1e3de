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

// Open fault, kept disabled until rename mends it: a document that lists
// its own target bin has an entry without a hold. When rename hands that
// shared target over to its other holders, the entry names a bin that is
// no longer the target, so release takes a count it never added, and the
// bin is unmapped while another document's Database still wraps it.
TEST_F(FuzzFindings, DISABLED_RenameOfASharedTargetTheDocumentReferences) {
    ds::System::instance()->init();
    auto a = std::make_unique<ds::Document>("C:\\one\\A");
    auto twin = std::make_unique<ds::Document>("D:\\two\\A");  // shares bin "A"
    KgOm = a->object();
    StandIn::setReferencedBins({"A"});
    a->update(ds::Document::UpdateRebuild);
    ASSERT_EQ(holders("A"), 2) << "the two Databases; the own target is not counted";

    a->rename("B");
    EXPECT_EQ(holders("A"), 1) << "only the twin holds the old target now";
    a.reset();
    EXPECT_EQ(holders("A"), 1) << "the twin's Database still holds it";
    EXPECT_EQ(twin->targetDatabase()->object(), StandIn::bin("A"));
}

}  // namespace
