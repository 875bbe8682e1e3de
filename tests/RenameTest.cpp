// Document::rename: the calls it makes for the buffer bin, the target bin and
// the target's backup bin, in order; what it leaves in the record and the
// bins' counts; documents that lack a database.
#include "AllocHook.h"
#include "Fixture.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// The journal as "Function(texts)" lines.
Calls journalLines() {
    Calls lines;
    for (const StandIn::Call& call : StandIn::journal())
        lines.push_back(call.function + "(" + call.text + ")");
    return lines;
}

// The session file's path the object manager gives a document, which the
// library copies into its buffer bin; asked before the journal is on.
std::string sessionPath(const char* document) {
    char name[KELM_NAME_SIZE] = {};
    char path[KELM_NAME_SIZE] = {};
    OmDocBufPath(document, name, KELM_NAME_SIZE, path, KELM_NAME_SIZE);
    return path;
}

// Renaming document "A" to "B", by groups of calls: first the checks that
// no bin bears a new name, then the renaming.
enum class Group {
    BufferCheck,
    TargetCheck,
    BackupLookup,
    BufferMove,
    TargetOwn,
    RootSync,
    TargetHandOver,
    Located,
    Created,
    BackupUnchanged,  // a handed-over target keeps its name, and so does its backup
    BackupOwn,
};

// The calls of one group, with the bin names the object manager gives.
Calls callsOf(Group group) {
    const std::string oldSession = StandIn::sessionName("A");
    const std::string newSession = StandIn::sessionName("B");
    const std::string oldBackup = StandIn::backupName("A");
    const std::string newBackup = StandIn::backupName("B");
    switch (group) {
    case Group::BufferCheck:
        return {"OmDocBufPath(B)", "OmBinPtr(" + newSession + ")"};
    case Group::TargetCheck:
        return {"OmNameGet(A)", "OmBinPtr(B)"};
    case Group::BackupLookup:
        return {"OmBinBakBinName(A)", "OmBinPtr(" + oldBackup + ")"};
    case Group::BufferMove:
        return {"OmBinFileClose(" + oldSession + ")",
                "OmNameGet(" + oldSession + ")",
                "OmBinRemove(" + oldSession + ")",
                "OmNameSet(" + oldSession + ", " + newSession + ")",
                "KrStrCpy(" + sessionPath("B") + ")",
                "OmBinMap(" + newSession + ")",
                "OmBinFileOpen(" + newSession + ")"};
    case Group::TargetOwn:
        return {"OmNameGet(A)", "OmBinRemove(A)", "OmNameSet(A, B)", "OmBinMap(B)"};
    case Group::RootSync:
        return {"OmRootSync(B, B)"};
    case Group::TargetHandOver:
        return {"OmBinFileClose(A)", "KrStrCpy(D:\\reopen\\A)", "OmBinFileOpen(A)",
                "OmBinLocate(B)"};
    case Group::Located:
        return {"OmDocBinInit(B)"};
    case Group::Created:
        return {"OmDocNewBin(B)"};
    case Group::BackupUnchanged:
        return {"OmBinBakBinName(A)"};
    case Group::BackupOwn:
        return {"OmBinBakBinName(B)", "OmBinPtr(" + newBackup + ")",
                "OmBinRemove(" + oldBackup + ")", "OmNameSet(" + oldBackup + ", " + newBackup + ")",
                "OmBinMap(" + newBackup + ")"};
    }
    return {};
}

Calls join(const std::vector<Group>& groups) {
    Calls all;
    for (Group group : groups) {
        const Calls calls = callsOf(group);
        all.insert(all.end(), calls.begin(), calls.end());
    }
    return all;
}

using G = Group;

class Rename : public PlatformTest {
protected:
    // Another holder of a bin, as a second document or a reference would be.
    void holdAlso(const std::string& bin) {
        ASSERT_TRUE(mapped(bin)) << bin;
        others.push_back(std::make_unique<ds::Database>(StandIn::bin(bin)));
    }
    void TearDown() override {
        doc.reset();
        others.clear();
        PlatformTest::TearDown();
    }

    std::vector<std::unique_ptr<ds::Database>> others;
    std::unique_ptr<ds::Document> doc;  // destroyed before the other holders
};

struct OrderCase {
    const char* label;
    bool shared_buffer;
    bool shared_target;
    bool backup;      // A's backup bin is in memory
    bool root_sync;   // the target bin's root_sync byte
    bool name_sync;   // KgOmNameSync
    bool new_stored;  // OmBinLocate finds "B"
    std::vector<Group> groups;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.label;
}

class RenameOrder : public Rename, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(RenameOrder, CallsComeInOrder) {
    const OrderCase& c = GetParam();
    doc = std::make_unique<ds::Document>("A");
    if (c.shared_buffer)
        holdAlso(StandIn::sessionName("A"));
    if (c.shared_target)
        holdAlso("A");
    if (c.backup)
        StandIn::mapBin(StandIn::backupName("A"));
    if (c.new_stored)
        StandIn::addStoredBin("B");
    StandIn::bin("A")->root_sync = c.root_sync ? 1 : 0;
    KgOmNameSync = c.name_sync ? 1 : 0;
    const Calls expected = join(c.groups);

    StandIn::setJournal(true);
    EXPECT_TRUE(doc->rename("B"));
    StandIn::setJournal(false);
    EXPECT_EQ(journalLines(), expected);
    EXPECT_STREQ(doc->name(), "B");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameOrder,
    ::testing::Values(
        OrderCase{"OnlyHolder",
                  false,
                  false,
                  false,
                  false,
                  false,
                  false,
                  {G::BufferCheck, G::TargetCheck, G::BackupLookup, G::BufferMove, G::TargetOwn}},
        OrderCase{"OnlyHolderWithBackup",
                  false,
                  false,
                  true,
                  false,
                  false,
                  false,
                  {G::BufferCheck, G::TargetCheck, G::BackupLookup, G::BufferMove, G::TargetOwn,
                   G::BackupOwn}},
        OrderCase{"RootSyncBothOn",
                  false,
                  false,
                  false,
                  true,
                  true,
                  false,
                  {G::BufferCheck, G::TargetCheck, G::BackupLookup, G::BufferMove, G::TargetOwn,
                   G::RootSync}},
        OrderCase{"RootSyncBinOnly",
                  false,
                  false,
                  false,
                  true,
                  false,
                  false,
                  {G::BufferCheck, G::TargetCheck, G::BackupLookup, G::BufferMove, G::TargetOwn}},
        OrderCase{"RootSyncSwitchOnly",
                  false,
                  false,
                  false,
                  false,
                  true,
                  false,
                  {G::BufferCheck, G::TargetCheck, G::BackupLookup, G::BufferMove, G::TargetOwn}},
        OrderCase{"SharedBuffer",
                  true,
                  false,
                  false,
                  false,
                  false,
                  false,
                  {G::TargetCheck, G::BackupLookup, G::TargetOwn}},
        OrderCase{"SharedTargetLocated",
                  false,
                  true,
                  false,
                  false,
                  false,
                  true,
                  {G::BufferCheck, G::TargetCheck, G::BackupLookup, G::BufferMove,
                   G::TargetHandOver, G::Located}},
        OrderCase{"SharedTargetCreated",
                  false,
                  true,
                  false,
                  false,
                  false,
                  false,
                  {G::BufferCheck, G::TargetCheck, G::BackupLookup, G::BufferMove,
                   G::TargetHandOver, G::Created}},
        OrderCase{"SharedTargetNoRootSync",
                  false,
                  true,
                  false,
                  true,
                  true,
                  false,
                  {G::BufferCheck, G::TargetCheck, G::BackupLookup, G::BufferMove,
                   G::TargetHandOver, G::Created}},
        OrderCase{"SharedTargetWithBackup",
                  false,
                  true,
                  true,
                  false,
                  false,
                  false,
                  {G::BufferCheck, G::TargetCheck, G::BackupLookup, G::BufferMove,
                   G::TargetHandOver, G::Created, G::BackupUnchanged}},
        OrderCase{"BothShared",
                  true,
                  true,
                  false,
                  false,
                  false,
                  true,
                  {G::TargetCheck, G::BackupLookup, G::TargetHandOver, G::Located}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.label; });

TEST_F(Rename, EqualNameIsRefusedWithoutAnyCall) {
    doc = std::make_unique<ds::Document>("A");
    StandIn::setJournal(true);
    EXPECT_FALSE(doc->rename("A"));
    EXPECT_FALSE(doc->rename(nullptr));
    EXPECT_TRUE(StandIn::journal().empty());
    EXPECT_STREQ(doc->name(), "A");
}

TEST_F(Rename, NamesDifferingInCaseAreNotEqual) {
    doc = std::make_unique<ds::Document>("A");
    EXPECT_TRUE(doc->rename("a"));
    EXPECT_STREQ(doc->name(), "a");
    EXPECT_TRUE(mapped("a"));
    EXPECT_FALSE(mapped("A"));
}

TEST_F(Rename, OnlyHolderKeepsRecordsAndCounts) {
    doc = std::make_unique<ds::Document>("A");
    KsObjBin* b = StandIn::bin(StandIn::sessionName("A"));
    KsObjBin* t = StandIn::bin("A");
    KsObjBin* k = StandIn::mapBin(StandIn::backupName("A"));
    // By serial: a bin unmapped and made anew may take the freed address.
    const std::uint64_t buffer = StandIn::serial(b), target = StandIn::serial(t),
                        backup = StandIn::serial(k);
    const auto before = namedFields(*doc->object());
    const std::string path = sessionPath("B");

    EXPECT_TRUE(doc->rename("B"));

    EXPECT_EQ(namedFields(*doc->object()), before);
    EXPECT_EQ(serialOf(StandIn::sessionName("B")), buffer);
    EXPECT_EQ(serialOf("B"), target);
    EXPECT_EQ(serialOf(StandIn::backupName("B")), backup);
    EXPECT_FALSE(mapped(StandIn::sessionName("A")));
    EXPECT_FALSE(mapped("A"));
    EXPECT_FALSE(mapped(StandIn::backupName("A")));
    EXPECT_EQ(b->buffer_path, path);
    EXPECT_TRUE(StandIn::fileOpen(b));
    EXPECT_EQ(b->map_count, 1);
    EXPECT_EQ(t->map_count, 1);
    EXPECT_EQ(k->map_count, 0);
    EXPECT_EQ(doc->bufferDatabase()->object(), b);
    EXPECT_EQ(doc->targetDatabase()->object(), t);
    EXPECT_STREQ(doc->targetDatabase()->name(), "B");

    // Release then works under the new names.
    doc.reset();
    EXPECT_EQ(StandIn::unmapped(),
              (std::vector<std::string>{StandIn::backupName("B"), StandIn::sessionName("B"), "B"}));
}

TEST_F(Rename, SharedBufferIsLeftAlone) {
    doc = std::make_unique<ds::Document>("A");
    holdAlso(StandIn::sessionName("A"));
    KsObjBin* b = StandIn::bin(StandIn::sessionName("A"));
    std::string path = b->buffer_path;

    EXPECT_TRUE(doc->rename("B"));

    EXPECT_EQ(StandIn::bin(StandIn::sessionName("A")), b);
    EXPECT_FALSE(mapped(StandIn::sessionName("B")));
    EXPECT_EQ(b->buffer_path, path);
    EXPECT_EQ(b->map_count, 2);
    EXPECT_EQ(doc->bufferDatabase()->object(), b);
    EXPECT_EQ(StandIn::bin("B"), doc->targetDatabase()->object());
}

// Which of the record's three working fields held the old target bin.
struct HandOverCase {
    const char* label;
    bool new_stored;  // OmBinLocate finds "B"
    bool primary;
    bool secondary;
    bool active;
    std::uint16_t gained;  // bit added to target_status
};

void PrintTo(const HandOverCase& c, std::ostream* os) {
    *os << c.label;
}

class RenameHandOver : public Rename, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(RenameHandOver, SharedTargetIsLeftToItsHolders) {
    const HandOverCase& c = GetParam();
    doc = std::make_unique<ds::Document>("A");
    holdAlso("A");
    if (c.new_stored)
        StandIn::addStoredBin("B");
    KsObjBin* t = StandIn::bin("A");
    KsObjBin* b = StandIn::bin(StandIn::sessionName("A"));
    KsObjDoc* rec = doc->object();
    rec->primary_bin = c.primary ? t : b;
    rec->secondary_bin = c.secondary ? t : nullptr;
    rec->active_bin = c.active ? t : b;
    std::uint16_t status = rec->target_status;
    ds::Database* target = doc->targetDatabase();

    EXPECT_TRUE(doc->rename("B"));

    KsObjBin* n = StandIn::bin("B");
    ASSERT_NE(n, nullptr);
    ASSERT_NE(n, t);
    EXPECT_EQ(StandIn::bin("A"), t);
    EXPECT_EQ(t->map_count, 1);
    EXPECT_EQ(n->map_count, 1);
    EXPECT_STREQ(t->source_path, t->reopen_path);
    EXPECT_TRUE(StandIn::fileOpen(t));
    EXPECT_EQ(rec->target_status, status | c.gained);
    EXPECT_EQ(doc->targetDatabase(), target);
    EXPECT_EQ(target->object(), n);
    EXPECT_EQ(rec->target_bin, n);
    EXPECT_EQ(rec->primary_bin, c.primary ? n : b);
    EXPECT_EQ(rec->secondary_bin, c.secondary ? n : nullptr);
    EXPECT_EQ(rec->active_bin, c.active ? n : b);
    EXPECT_EQ(rec->current_bin, b);
    EXPECT_EQ(rec->buffer_bin, b);

    // The document gives back its hold on the new bin only; the old one
    // stays with its other holder.
    doc.reset();
    EXPECT_FALSE(mapped("B"));
    EXPECT_TRUE(mapped("A"));
    EXPECT_EQ(t->map_count, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameHandOver,
    ::testing::Values(HandOverCase{"Created", false, true, true, false, 1},
                      HandOverCase{"Located", true, true, true, false, 2},
                      HandOverCase{"OnlyActiveHeldIt", true, false, false, true, 2},
                      HandOverCase{"PrimaryAndActive", false, true, false, true, 1}),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return info.param.label; });

// A shared target takes the bin in memory of the new name, as binding does,
// when no Database of the library wraps it as a buffer.
TEST_F(Rename, SharedTargetTakesTheBinInMemoryOfTheNewName) {
    doc = std::make_unique<ds::Document>("A");
    holdAlso("A");
    StandIn::addStoredBin("B");
    KsObjBin* n = StandIn::mapBin("B");
    holdAlso("B");
    const std::uint16_t status = doc->object()->target_status;

    EXPECT_TRUE(doc->rename("B"));
    EXPECT_STREQ(doc->name(), "B");
    EXPECT_EQ(doc->targetDatabase()->object(), n);
    EXPECT_EQ(doc->object()->target_bin, n);
    EXPECT_EQ(doc->object()->target_status, status | 4) << "BinMapped";
    EXPECT_EQ(holders("B"), 2);
    EXPECT_EQ(holders("A"), 1);
    doc.reset();
    EXPECT_EQ(holders("B"), 1);
}

// A shared target is not renamed onto a bin that another document wraps as
// its buffer: nothing changes.
TEST_F(Rename, SharedTargetRefusesTheNameOfABufferBin) {
    doc = std::make_unique<ds::Document>("A");
    holdAlso("A");
    auto other = std::make_unique<ds::Document>("O");
    const std::string session = other->bufferDatabase()->name();

    EXPECT_FALSE(doc->rename(session.c_str()));
    EXPECT_STREQ(doc->name(), "A");
    EXPECT_EQ(holders("A"), 2);
    EXPECT_EQ(holders(session), 1);
}

TEST_F(Rename, SharedTargetWithoutNewBinStaysTheTarget) {
    doc = std::make_unique<ds::Document>("A");
    holdAlso("A");
    KsObjBin* t = StandIn::bin("A");
    KsObjDoc* rec = doc->object();
    KsObjDoc before = *rec;
    StandIn::setNewBinFails(true);

    EXPECT_TRUE(doc->rename("B"));

    EXPECT_STREQ(doc->name(), "B");
    EXPECT_FALSE(mapped("B"));
    EXPECT_EQ(t->map_count, 2);
    EXPECT_EQ(doc->targetDatabase()->object(), t);
    EXPECT_EQ(rec->target_bin, t);
    EXPECT_EQ(rec->primary_bin, before.primary_bin);
    EXPECT_EQ(rec->secondary_bin, before.secondary_bin);
    EXPECT_EQ(rec->active_bin, before.active_bin);
    EXPECT_EQ(rec->target_status, before.target_status | 1);

    // Release takes exactly this document's hold: the other holder keeps
    // the bin mapped.
    doc.reset();
    EXPECT_TRUE(mapped("A"));
    EXPECT_EQ(t->map_count, 1);
    others.clear();
    EXPECT_FALSE(mapped("A"));
}

TEST_F(Rename, BackupIsRekeyedOnlyWhenInMemory) {
    doc = std::make_unique<ds::Document>("A");
    StandIn::setJournal(true);
    EXPECT_TRUE(doc->rename("B"));
    EXPECT_EQ(StandIn::journalTexts("OmBinBakBinName"), Calls{"A"});
    EXPECT_EQ(StandIn::journalTexts("OmBinPtr"),
              (Calls{StandIn::sessionName("B"), "B", StandIn::backupName("A")}))
        << "the checks of the new names, then the backup's look-up";
    EXPECT_FALSE(mapped(StandIn::backupName("A")));
    EXPECT_FALSE(mapped(StandIn::backupName("B")));
}

TEST_F(Rename, NewNameIsStoredWhole) {
    struct Case {
        const char* name;
    } cases[] = {{"dir\\sub\\C"}, {"C/with/slashes"}, {""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn::reset();
        doc = std::make_unique<ds::Document>("A");
        StandIn::setJournal(true);
        EXPECT_TRUE(doc->rename(c.name));
        EXPECT_STREQ(doc->name(), c.name);
        EXPECT_TRUE(StandIn::journalTexts("DmPathAdd").empty());
        EXPECT_TRUE(StandIn::journalTexts("KrStrrchr").empty());
        EXPECT_EQ(StandIn::bin(c.name), doc->targetDatabase()->object());
        doc.reset();
    }
}

TEST_F(Rename, NewNameMayBeABinNameThatRenamingChanges) {
    doc = std::make_unique<ds::Document>("A");
    const std::uint64_t buffer = serialOf(StandIn::sessionName("A"));
    const std::uint64_t target = serialOf("A");
    ASSERT_NE(buffer, 0u);
    ASSERT_NE(target, 0u);
    // The buffer bin's name, which the buffer gives up on the way.
    const std::string session = doc->bufferDatabase()->name();
    EXPECT_TRUE(doc->rename(session.c_str()));
    EXPECT_EQ(doc->name(), session);
    EXPECT_EQ(serialOf(session), target);
    EXPECT_EQ(serialOf(StandIn::sessionName(session)), buffer);
}

TEST_F(Rename, SessionDocumentOnlyStoresTheName) {
    ds::Document& session = ds::Document::Global;
    StandIn::setJournal(true);
    EXPECT_TRUE(session.rename("Other"));
    EXPECT_STREQ(session.name(), "Other");
    EXPECT_TRUE(StandIn::journal().empty());
    EXPECT_TRUE(session.rename("Session"));
    EXPECT_STREQ(session.name(), "Session");
}

TEST_F(Rename, DocumentWithoutTargetRenamesItsBuffer) {
    StandIn::setNewBinFails(true);
    doc = std::make_unique<ds::Document>("A");
    StandIn::setNewBinFails(false);
    ASSERT_EQ(doc->targetDatabase(), nullptr);
    const std::uint64_t buffer = serialOf(StandIn::sessionName("A"));
    ASSERT_NE(buffer, 0u);

    const Calls expected = join({G::BufferCheck, G::BufferMove});
    StandIn::setJournal(true);
    EXPECT_TRUE(doc->rename("B"));
    EXPECT_EQ(journalLines(), expected);
    EXPECT_STREQ(doc->name(), "B");
    EXPECT_EQ(serialOf(StandIn::sessionName("B")), buffer);
}

TEST_F(Rename, UnboundDocumentOnlyStoresTheName) {
    doc = std::make_unique<ds::Document>(nullptr);
    StandIn::setJournal(true);
    EXPECT_TRUE(doc->rename("B"));
    EXPECT_STREQ(doc->name(), "B");
    EXPECT_TRUE(StandIn::journal().empty());
}

TEST_F(Rename, OutOfMemoryStoringTheNameChangesNothing) {
    if (!AllocHook::reachesLibrary())
        GTEST_SKIP() << "the library's allocations do not come through the test program";
    // Both bins shared: the first allocation a later step could make is
    // after the target has been handed over.
    doc = std::make_unique<ds::Document>("A");
    holdAlso(StandIn::sessionName("A"));
    holdAlso("A");
    KsObjBin* t = StandIn::bin("A");
    std::string source = t->source_path;
    const char* longName = "a name too long to be stored without allocating";

    AllocHook::failNth(1);
    EXPECT_THROW(doc->rename(longName), std::bad_alloc);
    AllocHook::disarm();
    EXPECT_STREQ(doc->name(), "A");
    EXPECT_EQ(t->map_count, 2);
    EXPECT_EQ(t->source_path, source);
    EXPECT_EQ(doc->targetDatabase()->object(), t);
    EXPECT_FALSE(mapped(longName));

    EXPECT_TRUE(doc->rename(longName));
    EXPECT_STREQ(doc->name(), longName);
    EXPECT_EQ(t->map_count, 1);
}

}  // namespace
