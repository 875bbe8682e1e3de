// Database: one holder per object, unmapping by the last one, and accessors
// that read the bin afresh.
#include "Fixture.h"

#include <cstring>
#include <memory>

using ds::Database;

namespace {

class DatabaseTest : public PlatformTest {};

TEST_F(DatabaseTest, CountsItselfAndTheLastUnmaps) {
    KsObjBin* bin = StandIn::mapBin("Plate");
    auto first = std::make_unique<Database>(bin, nullptr);
    EXPECT_EQ(holders("Plate"), 1);
    auto second = std::make_unique<Database>(bin, nullptr);
    EXPECT_EQ(holders("Plate"), 2);
    first.reset();
    EXPECT_EQ(holders("Plate"), 1);
    EXPECT_TRUE(StandIn::unmapped().empty());
    second.reset();
    EXPECT_FALSE(mapped("Plate"));
    EXPECT_EQ(StandIn::unmapped(), std::vector<std::string>{"Plate"});
}

TEST_F(DatabaseTest, UnmapsByTheCurrentName) {
    KsObjBin* bin = StandIn::mapBin("Old");
    auto db = std::make_unique<Database>(bin, nullptr);
    StandIn::renameBin("Old", "New");
    EXPECT_STREQ(db->name(), "New");
    db.reset();
    EXPECT_EQ(StandIn::unmapped(), std::vector<std::string>{"New"});
}

TEST_F(DatabaseTest, FlagsFollowTheRecord) {
    struct Case {
        std::int32_t modify;
        std::uint8_t readOnly, forceSaveAs;
        bool modified, isReadOnly, isForce;
    };
    const Case cases[] = {
        {0, 0, 0, false, false, false},
        {1, 1, 1, true, true, true},
        {-3, 0, 255, true, false, true},
        {0, 2, 0, false, true, false},
    };
    KsObjBin* bin = StandIn::mapBin("Flags");
    Database db(bin, nullptr);
    for (const Case& c : cases) {
        bin->modify_count = c.modify;
        bin->read_only = c.readOnly;
        bin->force_save_as = c.forceSaveAs;
        EXPECT_EQ(db.isModified(), c.modified) << c.modify;
        EXPECT_EQ(db.isReadOnly(), c.isReadOnly) << int(c.readOnly);
        EXPECT_EQ(db.isForceSaveAs(), c.isForce) << int(c.forceSaveAs);
    }
}

TEST_F(DatabaseTest, PathsAndIdentity) {
    KsObjBin* bin = StandIn::mapBin("Paths");
    ds::Document* owner = &ds::Document::Global;
    Database db(bin, owner);
    std::strcpy(bin->source_path, "C:\\src\\Paths");
    std::strcpy(bin->buffer_path, "C:\\buf\\Paths");
    EXPECT_STREQ(db.sourcePath(), "C:\\src\\Paths");
    EXPECT_STREQ(db.bufferPath(), "C:\\buf\\Paths");
    EXPECT_EQ(db.sourcePath(), bin->source_path);  // the record's text, not a copy
    EXPECT_EQ(db.document(), owner);
    EXPECT_EQ(db.object(), bin);
}

// A document's own Databases live in its record; one a host makes for the
// document, before or after them, owns a record of its own and outlives it.
TEST_F(DatabaseTest, OneAHostMakesForADocumentOutlivesIt) {
    ds::System* system = ds::System::instance();
    system->init();
    KsObjBin* shared = StandIn::mapBin("Spare");
    auto before = std::make_unique<Database>(shared, nullptr);
    ds::Document* doc = system->createDocument("Bracket");
    ASSERT_NE(doc, nullptr);
    auto hosts = std::make_unique<Database>(doc->targetDatabase()->object(), doc);
    EXPECT_EQ(hosts->document(), doc);
    EXPECT_NE(hosts.get(), doc->targetDatabase());
    EXPECT_EQ(doc->targetDatabase()->document(), doc);
    EXPECT_EQ(doc->bufferDatabase()->document(), doc);
    EXPECT_EQ(holders("Bracket"), 2);
    ASSERT_TRUE(system->deleteDocument("Bracket"));
    EXPECT_EQ(holders("Bracket"), 1) << "the host's Database still holds the target";
    EXPECT_STREQ(hosts->name(), "Bracket");
    EXPECT_EQ(hosts->document(), doc) << "the pointer it was given, kept in its own record";
    hosts.reset();
    EXPECT_FALSE(mapped("Bracket"));
    EXPECT_EQ(holders("Spare"), 1);
    system->clearDocuments();
}

TEST_F(DatabaseTest, WithoutABinAnswersEmpty) {
    StandIn::setJournal(true);
    {
        Database db;
        EXPECT_STREQ(db.name(), "");
        EXPECT_STREQ(db.sourcePath(), "");
        EXPECT_STREQ(db.bufferPath(), "");
        EXPECT_FALSE(db.isModified());
        EXPECT_FALSE(db.isReadOnly());
        EXPECT_FALSE(db.isForceSaveAs());
        EXPECT_EQ(db.object(), nullptr);
        EXPECT_EQ(db.document(), nullptr);
    }
    EXPECT_TRUE(StandIn::journal().empty()) << "no platform call without a bin";
}

}  // namespace
