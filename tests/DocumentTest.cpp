// Document: naming, binding, the session document, release and the
// unhooking of the object manager's globals.
#include "Fixture.h"

#include <cstring>
#include <memory>
#include <string>

using ds::Document;

namespace {

using Journal = std::vector<std::string>;

class DocumentTest : public PlatformTest {};

TEST_F(DocumentTest, SessionDocument) {
    Document& s = Document::Global;
    EXPECT_STREQ(s.name(), "Session");
    EXPECT_EQ(s.activeDatabase(), nullptr);
    EXPECT_EQ(s.bufferDatabase(), nullptr);
    EXPECT_EQ(s.sourceDatabase(), nullptr);
    EXPECT_EQ(s.targetDatabase(), nullptr);
    EXPECT_FALSE(s.isModified());
    // from goes back from a record to the document that owns it; a null record gives null, as the
    // last check shows.
    EXPECT_EQ(Document::from(s.object()), &s);
    EXPECT_EQ(s.object()->buffer_bin, nullptr);
    EXPECT_EQ(Document::from(nullptr), nullptr);
}

// The split is at the last backslash only. "parts/2024/Bracket" has none, so it stays whole and
// adds no directory, while "C:\a\b/c\Lid" gives the directory "C:\a\b/c" and the name "Lid".
TEST_F(DocumentTest, NameIsTheFileNamePart) {
    struct Case {
        const char* argument;
        const char* name;
        Journal directories;  // what reaches the search path
    };
    const Case cases[] = {
        {"Bracket", "Bracket", {}},
        {"parts/2024/Bracket", "parts/2024/Bracket", {}},
        {"C:\\parts\\Bracket.prt", "Bracket.prt", {"C:\\parts"}},
        {"C:\\a\\b/c\\Lid", "Lid", {"C:\\a\\b/c"}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        // The journal and the search path both start empty for each case, so the comparisons below
        // see only what this one document did.
        StandIn::reset();
        StandIn::setJournal(true);
        {
            Document doc(c.argument);
            EXPECT_STREQ(doc.name(), c.name) << c.argument;
            EXPECT_EQ(StandIn::journalTexts("DmPathAdd"), c.directories) << c.argument;
            EXPECT_EQ(StandIn::journalTexts("OmDocBufPath"), Journal{c.name}) << c.argument;
            ASSERT_NE(doc.targetDatabase(), nullptr);
            EXPECT_STREQ(doc.targetDatabase()->name(), c.name);
        }
        EXPECT_EQ(StandIn::searchPath(), c.directories) << "directories stay after the document";
    }
}

TEST_F(DocumentTest, StatusSaysHowEachBinWasObtained) {
    enum Setup { Nothing, Stored, InMemory };
    struct Case {
        Setup setup;
        std::uint16_t status;
        Journal calls;  // the obtaining calls for both bins
    };
    // A bin is looked for in memory with OmBinPtr, then in the store with OmBinLocate, and is
    // created only when both find nothing. The first half of each list belongs to the buffer bin
    // and the second to the target bin, so two bins in memory need just one OmBinPtr each.
    const Case cases[] = {
        {Nothing,
         1,
         {"OmBinPtr", "OmBinLocate", "OmDocNewBuf", "OmBinPtr", "OmBinLocate", "OmDocNewBin"}},
        {Stored,
         2,
         {"OmBinPtr", "OmBinLocate", "OmDocBufInit", "OmBinPtr", "OmBinLocate", "OmDocBinInit"}},
        {InMemory, 4, {"OmBinPtr", "OmBinPtr"}},
    };
    for (const Case& c : cases) {
        StandIn::reset();
        if (c.setup == Stored) {
            StandIn::addStoredBin(StandIn::sessionName("Part"));
            StandIn::addStoredBin("Part");
        } else if (c.setup == InMemory) {
            StandIn::mapBin(StandIn::sessionName("Part"));
            StandIn::mapBin("Part");
        }
        // Recording starts after the setup, so that the journal holds the constructor's calls and
        // not those that put the bins in place.
        StandIn::setJournal(true);
        Document doc("Part");
        Journal calls;
        for (const std::string& fn : StandIn::journalFunctions()) {
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            // Other calls of the constructor, such as OmDocBufPath, are dropped because they do
            // not obtain a bin.
            bool obtaining = fn.rfind("OmBin", 0) == 0 || fn.rfind("OmDocNew", 0) == 0 ||
                             fn == "OmDocBufInit" || fn == "OmDocBinInit";
            if (obtaining)
                calls.push_back(fn);
        }
        EXPECT_EQ(calls, c.calls) << c.setup;
        EXPECT_EQ(doc.object()->buffer_status, c.status) << c.setup;
        EXPECT_EQ(doc.object()->target_status, c.status) << c.setup;
        // The count is one even for a bin that was in memory before: mapping it in the setup added
        // no hold, so the document's own is the only one.
        EXPECT_EQ(holders(StandIn::sessionName("Part")), 1);
        EXPECT_EQ(holders("Part"), 1);
    }
}

TEST_F(DocumentTest, RecordPointsAtTheBins) {
    Document doc("Part");
    KsObjDoc* r = doc.object();
    KsObjBin* b = doc.bufferDatabase()->object();
    KsObjBin* t = doc.targetDatabase()->object();
    EXPECT_EQ(b, StandIn::bin(StandIn::sessionName("Part")));
    EXPECT_EQ(t, StandIn::bin("Part"));
    // A new document works in its buffer bin, so the current and active pointers start there,
    // while primary, secondary and target all name the target bin.
    EXPECT_EQ(r->current_bin, b);
    EXPECT_EQ(r->buffer_bin, b);
    EXPECT_EQ(r->active_bin, b);
    EXPECT_EQ(r->primary_bin, t);
    EXPECT_EQ(r->secondary_bin, t);
    EXPECT_EQ(r->target_bin, t);
    EXPECT_EQ(doc.activeDatabase(), doc.bufferDatabase());
    // There is no source database yet, although secondary_bin already points at a bin.
    EXPECT_EQ(doc.sourceDatabase(), nullptr);
    EXPECT_EQ(doc.bufferDatabase()->document(), &doc);
    EXPECT_EQ(doc.targetDatabase()->document(), &doc);
    EXPECT_EQ(Document::from(r), &doc);
    EXPECT_EQ(doc.object(), r);
}

TEST_F(DocumentTest, IsModifiedFollowsTheTargetBin) {
    Document doc("Part");
    EXPECT_FALSE(doc.isModified());
    // A negative count means modified as well, so a check for a count above zero would fail here.
    StandIn::setModifyCount("Part", -1);
    EXPECT_TRUE(doc.isModified());
    // The buffer's count is raised before the target's is cleared, so at the last check the buffer
    // bin is the only one with changes.
    StandIn::setModifyCount(StandIn::sessionName("Part"), 5);
    StandIn::setModifyCount("Part", 0);
    EXPECT_FALSE(doc.isModified()) << "the buffer bin does not count";
}

TEST_F(DocumentTest, SharedBinsGoWithTheirLastHolder) {
    // No document holds this backup bin. It is there to show that it leaves memory together with
    // the bin it is named after.
    StandIn::mapBin(StandIn::backupName("Part"));
    // The directories differ, but the file-name part is "Part" in both, and bins are found by that
    // name alone.
    auto first = std::make_unique<Document>("C:\\a\\Part");
    auto second = std::make_unique<Document>("D:\\b\\Part");
    EXPECT_EQ(first->targetDatabase()->object(), second->targetDatabase()->object());
    EXPECT_EQ(first->bufferDatabase()->object(), second->bufferDatabase()->object());
    EXPECT_EQ(second->object()->buffer_status, 4);
    EXPECT_EQ(holders("Part"), 2);
    EXPECT_EQ(holders(StandIn::sessionName("Part")), 2);

    StandIn::setJournal(true);
    first.reset();
    // Giving back a hold must not unmap while another document still wraps the bin, or second
    // would be left with a dangling object.
    EXPECT_TRUE(StandIn::unmapped().empty());
    EXPECT_TRUE(StandIn::journalTexts("OmBinUnMap").empty());
    EXPECT_EQ(holders("Part"), 1);

    second.reset();
    // The order is compared too: the backup goes first, then the session bin, and the target last.
    EXPECT_EQ(StandIn::unmapped(),
              (Journal{StandIn::backupName("Part"), StandIn::sessionName("Part"), "Part"}));
    EXPECT_TRUE(StandIn::mappedBins().empty());
}

TEST_F(DocumentTest, ReleaseDeletesTheTransactionListOnce) {
    { Document doc("Part"); }
    EXPECT_EQ(StandIn::xnlListDeletes(), 1);
}

TEST_F(DocumentTest, ReleaseUnhooksTheGlobals) {
    enum Hook { Neither, Current, Global, Both };
    struct Case {
        Hook hook;
        bool omIsOg;  // afterwards KgOm == KgOg
        bool ogNull;  // afterwards KgOg == null
        bool omNull;  // afterwards KgOm == null
    };
    // Releasing a document that is KgOg sets KgOg to null, and releasing one that is KgOm sets
    // KgOm to what KgOg is afterwards. With Both, KgOm therefore ends null as well, and two nulls
    // compare equal, which is why omIsOg is true there.
    const Case cases[] = {
        {Neither, false, false, false},
        {Current, true, false, false},  // KgOm falls back to KgOg
        {Global, false, true, false},
        {Both, true, true, true},
    };
    for (const Case& c : cases) {
        StandIn::reset();
        Document global("Global");
        Document other("Other");
        KgOg = global.object();
        KgOm = other.object();
        {
            // The inner block ends doc while global and other are still alive, so a wrong fallback
            // would show up as one of their records.
            Document doc("Part");
            if (c.hook == Current || c.hook == Both)
                KgOm = doc.object();
            if (c.hook == Global || c.hook == Both)
                KgOg = doc.object();
        }
        EXPECT_EQ(KgOm == KgOg, c.omIsOg) << c.hook;
        EXPECT_EQ(KgOg == nullptr, c.ogNull) << c.hook;
        EXPECT_EQ(KgOm == nullptr, c.omNull) << c.hook;
        // A false omIsOg says only that the two differ, so this checks that KgOm was left where it
        // was.
        if (c.hook == Neither) {
            EXPECT_EQ(KgOm, other.object());
        }
        // global and other are destroyed at the end of the pass. Clearing the hooks first leaves
        // their release nothing to unhook.
        KgOm = KgOg = nullptr;
    }
}

TEST_F(DocumentTest, SessionDocumentAsBothGlobals) {
    // The session document's own release (normally at unload) clears both.
    auto session = std::make_unique<Document>(nullptr);
    // With both globals on one record, falling back from KgOm to KgOg must not bring back the
    // record being released.
    KgOm = KgOg = session->object();
    session.reset();
    EXPECT_EQ(KgOm, nullptr);
    EXPECT_EQ(KgOg, nullptr);
}

TEST_F(DocumentTest, ReleaseResetsTheGlobalRecordsWorkingBins) {
    Document global("Global");
    KgOg = global.object();
    KsObjDoc* g = KgOg;
    // The buffer pointer is kept aside because the release is expected to put the working bins
    // back to exactly this one.
    KsObjBin* buffer = g->buffer_bin;
    {
        Document doc("Part");
        // The global record now points into a bin that only doc holds. The bin is unmapped with
        // doc, so these pointers would dangle if the release did not reset them.
        g->current_bin = doc.object()->target_bin;
        g->active_bin = doc.object()->target_bin;
        g->aux_word = 7;
    }
    // These three are cleared although they named Global's own target bin and not the one of the
    // released document.
    EXPECT_EQ(g->target_bin, nullptr);
    EXPECT_EQ(g->primary_bin, nullptr);
    EXPECT_EQ(g->secondary_bin, nullptr);
    EXPECT_EQ(g->aux_word, 0u);
    EXPECT_EQ(g->current_bin, buffer);
    EXPECT_EQ(g->active_bin, buffer);
    KgOg = nullptr;
}

TEST_F(DocumentTest, WithoutAGlobalNoOtherRecordIsTouched) {
    KgOg = KgOm = nullptr;
    Document other("Other");
    // The fields are copied by value before the other document comes and goes, so any write to
    // this record during its binding or release shows as a difference.
    const auto before = namedFields(*other.object());
    { Document doc("Part"); }
    EXPECT_EQ(namedFields(*other.object()), before);
}

TEST_F(DocumentTest, NullNameMakesAnUnboundDocument) {
    // The journal is on before construction and read after the block, so it covers the release as
    // well as the constructor.
    StandIn::setJournal(true);
    {
        Document doc(nullptr);
        EXPECT_STREQ(doc.name(), "");
        EXPECT_EQ(doc.bufferDatabase(), nullptr);
        EXPECT_EQ(doc.targetDatabase(), nullptr);
        EXPECT_FALSE(doc.isModified());
        EXPECT_EQ(Document::from(doc.object()), &doc);
    }
    for (const std::string& fn : StandIn::journalFunctions())
        EXPECT_EQ(fn.rfind("Om", 0), std::string::npos) << fn << ": no object-manager call";
}

TEST_F(DocumentTest, OverlongNamesAreBounded) {
    const std::string longName(4096, 'n');
    // This name has no backslash, so it never passes through the fixed buffer that limits the
    // file-name part of a path.
    Document plain(longName.c_str());
    EXPECT_EQ(plain.name(), longName) << "the name is kept whole";
    EXPECT_EQ(plain.bufferDatabase()->name(), StandIn::sessionName(longName))
        << "the session name is the object manager's, cut with its suffix kept";
    EXPECT_LE(std::strlen(plain.bufferDatabase()->name()), 255u);

    const std::string path = "C:\\dir\\" + std::string(300, 'p');
    Document fromPath(path.c_str());
    // The last backslash leaves 300 characters, of which 259 are kept: 260 bytes less one for the
    // terminating zero.
    EXPECT_EQ(std::strlen(fromPath.name()), 259u) << "the file-name part fits its 260-byte buffer";
}

// A bin in memory under a document's session or target name that one of
// the library's Databases wraps in the other role is not taken: the
// document goes without that database. Plain session names let a document
// be named like another's session bin.
TEST_F(DocumentTest, BinWrappedInTheOtherRoleIsNotTaken) {
    StandIn::Contract plain = StandIn::contract();
    plain.plain_session_names = true;
    StandIn::setContract(plain);
    const std::string sessionOfA = StandIn::sessionName("A");
    const std::string sessionOfB = StandIn::sessionName("B");
    {
        Document a("A");
        // Its target name is the name of A's buffer bin, which is already wrapped as a buffer, so
        // only its own buffer bin is bound.
        Document namedLikeTheSession(sessionOfA.c_str());
        EXPECT_EQ(namedLikeTheSession.targetDatabase(), nullptr) << "A's buffer bin";
        EXPECT_EQ(namedLikeTheSession.object()->target_bin, nullptr);
        ASSERT_NE(namedLikeTheSession.bufferDatabase(), nullptr);
        // A's buffer database is the only holder. A bin that is refused must not keep a count, or
        // it would stay mapped after the block.
        EXPECT_EQ(holders(sessionOfA), 1);

        // This is the reverse order: the bin is first wrapped as a target, and B then finds it
        // when looking for its buffer.
        Document target(sessionOfB.c_str());
        Document b("B");
        EXPECT_EQ(b.bufferDatabase(), nullptr) << "the other document's target bin";
        EXPECT_EQ(b.object()->buffer_bin, nullptr);
        ASSERT_NE(b.targetDatabase(), nullptr);
        EXPECT_EQ(holders(sessionOfB), 1);
    }
    EXPECT_FALSE(mapped(sessionOfA));
    EXPECT_FALSE(mapped(sessionOfB));

    // A 255-byte name that ends in the session suffix is its own session
    // name: the buffer bin bears the target's name and is not taken twice.
    const std::string ownSession = std::string(251, 'S') + ".ses";
    ASSERT_EQ(StandIn::sessionName(ownSession), ownSession);
    {
        Document doc(ownSession.c_str());
        // The buffer is bound before the target, so it gets the bin and the target is the one that
        // goes without.
        ASSERT_NE(doc.bufferDatabase(), nullptr);
        EXPECT_EQ(doc.targetDatabase(), nullptr);
        EXPECT_EQ(holders(ownSession), 1);
    }
    EXPECT_FALSE(mapped(ownSession));
}

#ifdef NDEBUG
// Two documents whose names have the same file-name part share both bins,
// whatever the object manager keeps in the bytes of its records that the
// library does not read. Release builds only: debug builds assert the
// session mark at the record's offset, which an opaque record does not keep.
TEST_F(DocumentTest, SameFileNamePartSharesBothBinsOfOpaqueRecords) {
    StandIn::setContract(StandIn::adversarialContract());
    // Both documents end with each round, which unmaps the bins, so the next round starts from new
    // records.
    for (int round = 0; round < 8; ++round) {
        Document one("C:\\one\\P");
        Document two("C:\\two\\P");
        ASSERT_NE(one.bufferDatabase(), nullptr) << round;
        ASSERT_NE(two.bufferDatabase(), nullptr) << round;
        ASSERT_NE(two.targetDatabase(), nullptr) << round;
        EXPECT_EQ(two.bufferDatabase()->object(), one.bufferDatabase()->object()) << round;
        EXPECT_EQ(two.targetDatabase()->object(), one.targetDatabase()->object()) << round;
        EXPECT_EQ(holders(StandIn::sessionName("P")), 2) << round;
        EXPECT_EQ(holders("P"), 2) << round;
    }
    EXPECT_FALSE(mapped("P"));
}
#endif

#ifndef NDEBUG
TEST_F(DocumentTest, BinRolesAreAsserted) {
    // In this style the child process runs the test again from its start instead of going on from
    // a fork, so the lines before each death statement run there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The object manager breaks its contract: it creates bins of the wrong role.
    StandIn::setCreatedRolesSwapped(true);
    // Both bins would be created in the wrong role, but the buffer comes first, so its assertion
    // is the one that stops the process.
    EXPECT_DEATH({ Document doc("Odd"); }, "must be a session bin!");
    StandIn::mapBin(StandIn::sessionName("Wrong"));  // a sound buffer, so the target comes next
    EXPECT_DEATH({ Document doc("Wrong"); }, "must not be a session bin!");
}
#endif

}  // namespace
