// Faults the state-machine fuzzer and the out-of-memory sweep found, each
// kept as the smallest case that shows it.
#include "Fixture.h"

#include <memory>
#include <string>

namespace {

class FuzzFindings : public PlatformTest {};

// A document named like another bin's backup holds that bin; releasing "A"
// must not unmap it from under the document's Database.
TEST_F(FuzzFindings, ReleaseKeepsAHeldBinNamedLikeTheBackup) {
    const std::string backup = StandIn::backupName("A");
    auto a = std::make_unique<ds::Document>("A");
    auto bak = std::make_unique<ds::Document>(backup.c_str());
    KsObjBin* held = bak->targetDatabase()->object();

    a.reset();
    EXPECT_EQ(StandIn::bin(backup), held);
    EXPECT_EQ(holders(backup), 1);

    bak.reset();
    EXPECT_FALSE(mapped(backup));
}

// An unheld backup bin still goes with its bin.
TEST_F(FuzzFindings, ReleaseStillUnmapsAnUnheldBackup) {
    auto a = std::make_unique<ds::Document>("A");
    StandIn::mapBin(StandIn::backupName("A"));
    a.reset();
    EXPECT_FALSE(mapped(StandIn::backupName("A")));
}

// A document that lists its own target bin has an entry without a hold.
// When rename hands that shared target over to its other holders, the bin
// is no longer the target, so the document now holds it as a reference;
// otherwise its release would take a count it never added and unmap the bin
// from under another document's Database.
TEST_F(FuzzFindings, RenameOfASharedTargetTheDocumentReferences) {
    ds::System::instance()->init();
    auto a = std::make_unique<ds::Document>("C:\\one\\A");
    auto twin = std::make_unique<ds::Document>("D:\\two\\A");  // shares bin "A"
    KgOm = a->object();
    StandIn::setReferencedBins({"A"});
    a->update(ds::Document::UpdateRebuild);
    ASSERT_EQ(holders("A"), 2) << "the two Databases; the own target is not counted";

    a->rename("B");
    EXPECT_EQ(holders("A"), 2)
        << "the twin's Database, and a's reference now that A is not its target";
    EXPECT_EQ(holders("B"), 1) << "a's target Database only";
    a.reset();
    EXPECT_EQ(holders("A"), 1) << "the twin's Database still holds it";
    EXPECT_EQ(twin->targetDatabase()->object(), StandIn::bin("A"));
}

// A shared target renamed onto a bin in memory that another document
// wraps as its target and this one references: the document takes that bin,
// as binding would, and every hold goes back where it was taken.
TEST_F(FuzzFindings, RenameOntoAReferencedBinTakesIt) {
    ds::System::instance()->init();
    auto a = std::make_unique<ds::Document>("C:\\one\\A");
    auto twin = std::make_unique<ds::Document>("D:\\two\\A");
    StandIn::addStoredBin("B");
    auto b = std::make_unique<ds::Document>("B");  // maps bin "B"
    KgOm = a->object();
    StandIn::setReferencedBins({"B"});
    a->update(ds::Document::UpdateRebuild);
    ASSERT_EQ(holders("B"), 2);

    EXPECT_TRUE(a->rename("B"));
    EXPECT_EQ(a->targetDatabase()->object(), StandIn::bin("B"));
    EXPECT_EQ(holders("B"), 2) << "b's and a's Databases: a reference to the own target is not held";
    EXPECT_EQ(holders("A"), 1) << "the twin's Database";
    a.reset();
    EXPECT_EQ(holders("B"), 1);
    b.reset();
    EXPECT_FALSE(mapped("B"));
}

// An entry for the own target follows an in-place rename, so that a new
// bin under the old name is never given back a hold it did not get.
TEST_F(FuzzFindings, RenameInPlaceKeepsTheOwnEntryOnItsBin) {
    ds::System::instance()->init();
    auto a = std::make_unique<ds::Document>("A");
    KgOm = a->object();
    StandIn::setReferencedBins({"A"});
    a->update(ds::Document::UpdateRebuild);
    KgOm = KgOg;

    ASSERT_TRUE(a->rename("B"));
    EXPECT_FALSE(a->isReferencedModified()) << "the entry still finds its bin";
    auto fresh = std::make_unique<ds::Document>("A");  // a new bin "A"
    a.reset();
    EXPECT_EQ(holders("A"), 1) << "the new document's bin keeps its count";
    EXPECT_EQ(fresh->targetDatabase()->object(), StandIn::bin("A"));
}

// A 255-byte name has no room for the backup suffix: its backup name is
// its own, and rename must not re-key the target as its own backup.
TEST_F(FuzzFindings, RenameOfANameWithoutRoomForItsBackup) {
    const std::string full(255, 'x');
    auto doc = std::make_unique<ds::Document>(full.c_str());
    ASSERT_TRUE(doc->rename("Short"));
    EXPECT_STREQ(doc->targetDatabase()->name(), "Short");
    EXPECT_EQ(StandIn::bin("Short"), doc->targetDatabase()->object());
    doc.reset();
    EXPECT_FALSE(mapped("Short"));
}

}  // namespace
