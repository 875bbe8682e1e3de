// Document::update and Document::isReferencedModified: the passes over the
// referenced bins, their holds and their recorded modification counts.
#include "Fixture.h"

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using Holders = std::vector<std::pair<std::string, int>>;  // -1: not in memory

constexpr int Snapshot = ds::Document::UpdateSnapshot;
constexpr int Rebuild = ds::Document::UpdateRebuild;
constexpr int Check = ds::Document::UpdateCheckModified;
constexpr int Release = ds::Document::UpdateRelease;

int count(const std::vector<std::string>& list, const std::string& item) {
    int n = 0;
    for (const auto& entry : list)
        n += entry == item;
    return n;
}

}  // namespace

// A document "Doc" (its session bin as buffer, target bin "Doc") whose record is
// current, and the bins A to D in memory with no holders.
class UpdateTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        for (const char* name : {"A", "B", "C", "D"})
            StandIn::mapBin(name);
        doc = std::make_unique<ds::Document>("Doc");
        KgOm = doc->object();
    }
    void TearDown() override {
        doc.reset();
        other.reset();
        PlatformTest::TearDown();
    }

    void rebuild(const Names& list) {
        StandIn::setReferencedBins(list);
        EXPECT_TRUE(doc->update(Rebuild));
    }

    // Makes `other` reference `list`, then makes `doc` current again.
    void otherReferences(const Names& list) {
        other = std::make_unique<ds::Document>("Other");
        KgOm = other->object();
        StandIn::setReferencedBins(list);
        other->update(Rebuild);
        KgOm = doc->object();
    }

    // The entries that isReferencedModified() visits, in order: every key
    // while no referenced bin has changed. Changes nothing.
    Names keys() {
        const bool was = StandIn::journalOn();
        StandIn::clearJournal();
        StandIn::setJournal(true);
        doc->isReferencedModified();
        Names visited = StandIn::journalTexts("OmBinPtr");
        StandIn::setJournal(was);
        StandIn::clearJournal();
        return visited;
    }

    static void expectHolders(const Holders& expected) {
        for (const auto& bin : expected)
            EXPECT_EQ(holders(bin.first), bin.second) << "bin " << bin.first;
    }

    // The lister's array is freed and error reporting is back on.
    static void expectPlatformBalanced() {
        EXPECT_EQ(StandIn::liveBlocks(), 0);
        EXPECT_EQ(StandIn::badFrees(), 0);
        EXPECT_EQ(StandIn::errorsDisabled(), 0);
    }

    std::unique_ptr<ds::Document> doc;
    std::unique_ptr<ds::Document> other;
};

TEST_F(UpdateTest, ArgumentsWithoutPassBitsDoNothing) {
    rebuild({"A", "B"});
    StandIn::setModifyCount("A", 3);  // a check would delete the list
    StandIn::setReferencedBins({"C"});
    for (int flags : {0, 16, 0x100, INT_MIN, ~15}) {
        StandIn::clearJournal();
        StandIn::setJournal(true);
        EXPECT_TRUE(doc->update(flags)) << flags;
        EXPECT_TRUE(StandIn::journal().empty()) << flags;
        StandIn::setJournal(false);
        expectHolders({{"A", 1}, {"B", 1}, {"C", 0}});
        EXPECT_EQ(StandIn::xnlListDeletes(), 0);
    }
    StandIn::setModifyCount("A", 0);
    EXPECT_EQ(keys(), (Names{"A", "B"}));
}

TEST_F(UpdateTest, SessionDocumentReferencesNothing) {
    ds::Document& session = ds::Document::Global;
    StandIn::setReferencedBins({"A", "Doc"});
    for (KsObjDoc* current : {session.object(), doc->object()}) {
        KgOm = current;
        for (int flags = 0; flags <= 15; ++flags) {
            StandIn::clearJournal();
            StandIn::setJournal(true);
            EXPECT_TRUE(session.update(flags)) << flags;
            EXPECT_EQ(count(StandIn::journalFunctions(), "Ap::Base::function"), 0) << flags;
            StandIn::setJournal(false);
            EXPECT_FALSE(session.isReferencedModified());
        }
    }
    expectHolders({{"A", 0}, {"Doc", 1}});
    EXPECT_EQ(StandIn::xnlListDeletes(), 0);
}

// Each way the current-target test fails skips the release and the rebuild:
// the application is not asked, the map and every count stay.
TEST_F(UpdateTest, ReleaseAndRebuildNeedTheCurrentTarget) {
    struct Case {
        const char* name;
        std::function<ds::Document*()> fail;  // the document to update
    };
    static KsObjDoc noTarget;
    std::unique_ptr<ds::Document> unbound;
    const Case cases[] = {
        {"unbound document",
         [&] {
             unbound = std::make_unique<ds::Document>(nullptr);
             KgOm = unbound->object();
             return unbound.get();
         }},
        {"target bin not obtained",
         [&] {
             StandIn::setNewBinFails(true);
             unbound = std::make_unique<ds::Document>("NoTarget");
             StandIn::setNewBinFails(false);
             KgOm = unbound->object();
             return unbound.get();
         }},
        {"OmTargIdx 0",
         [this] {
             StandIn::setTargIdx(0);
             return doc.get();
         }},
        {"OmTargIdx negative",
         [this] {
             StandIn::setTargIdx(-1);
             return doc.get();
         }},
        {"another document current",
         [this] {
             other = std::make_unique<ds::Document>("Other");
             KgOm = other->object();
             return doc.get();
         }},
        {"current record without target",
         [this] {
             KgOm = &noTarget;
             return doc.get();
         }},
        {"no current record",
         [this] {
             KgOm = nullptr;
             return doc.get();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild({"A", "B"});
        ds::Document* target = c.fail();
        StandIn::setReferencedBins({"C"});
        StandIn::clearJournal();
        StandIn::setJournal(true);
        EXPECT_TRUE(target->update(Rebuild));
        EXPECT_TRUE(target->update(Release));
        EXPECT_TRUE(target->update(Release | Rebuild));
        EXPECT_EQ(count(StandIn::journalFunctions(), "Ap::Base::function"), 0);
        EXPECT_EQ(count(StandIn::journalFunctions(), "OmBinPtr"), 0);
        StandIn::setJournal(false);
        expectHolders({{"A", 1}, {"B", 1}, {"C", 0}});

        StandIn::setTargIdx(1);
        KgOm = doc->object();
        EXPECT_EQ(keys(), (Names{"A", "B"}));
        doc->update(Release);
        expectHolders({{"A", 0}, {"B", 0}});
        unbound.reset();
        other.reset();
    }
}

TEST_F(UpdateTest, CurrentTargetTestIsMadeForEachPass) {
    rebuild({"A"});
    StandIn::clearJournal();
    StandIn::setJournal(true);
    doc->update(Release | Check | Rebuild | Snapshot);
    EXPECT_EQ(count(StandIn::journalFunctions(), "OmTargIdx"), 2);
}

// One rebuild after an optional first one, from the list the application
// gives: holds, map entries and unmapping.
TEST_F(UpdateTest, RebuildMovesHoldsAndUnmapsUnheldDroppedBins) {
    struct Case {
        const char* name;
        Names first;  // list of a first rebuild; none when empty
        std::function<void()> between;
        Names list;  // list of the rebuild under test
        Holders holders;
        Names keys;
        Names unmapped;
    };
    const auto none = [] {};
    const Case cases[] = {
        {"first rebuild", {}, none, {"A", "B"}, {{"A", 1}, {"B", 1}}, {"A", "B"}, {}},
        {"kept", {"A", "B"}, none, {"B", "A"}, {{"A", 1}, {"B", 1}}, {"A", "B"}, {}},
        {"added", {"A"}, none, {"A", "B"}, {{"A", 1}, {"B", 1}}, {"A", "B"}, {}},
        {"dropped, unheld, backup left alone",
         {"A", "B"},
         [] { StandIn::mapBin(StandIn::backupName("A")); },
         {"B"},
         {{"A", -1}, {StandIn::backupName("A"), 0}, {"B", 1}},
         {"B"},
         {"A"}},
        {"dropped, modified",
         {"A", "B"},
         [] { StandIn::setBinModified("A", 1); },
         {"B"},
         {{"A", 0}, {"B", 1}},
         {"B"},
         {}},
        {"dropped, root modified",
         {"A", "B"},
         [] { StandIn::setRootModified("A", 1, 0); },
         {"B"},
         {{"A", 0}, {"B", 1}},
         {"B"},
         {}},
        {"dropped, root flag set",
         {"A", "B"},
         [] { StandIn::setRootModified("A", 0, 1); },
         {"B"},
         {{"A", 0}, {"B", 1}},
         {"B"},
         {}},
        {"dropped, wrapped by another document's database",
         {"A", "B"},
         [this] { other = std::make_unique<ds::Document>("A"); },
         {"B"},
         {{"A", 1}, {"B", 1}},
         {"B"},
         {}},
        {"dropped, referenced by another document",
         {"A", "B"},
         [this] { otherReferences({"A"}); },
         {"B"},
         {{"A", 1}, {"B", 1}},
         {"B"},
         {}},
        {"all dropped, in key order",
         {"C", "A", "B"},
         none,
         {},
         {{"A", -1}, {"B", -1}, {"C", -1}},
         {},
         {"A", "B", "C"}},
        {"listed bin not in memory",
         {},
         none,
         {"A", "Missing"},
         {{"A", 1}, {"Missing", -1}},
         {"A"},
         {}},
        {"old entry's bin left memory",
         {"A", "B"},
         [] { StandIn::dropBin("B"); },
         {"A"},
         {{"A", 1}},
         {"A"},
         {}},
        {"own target listed, never counted",
         {},
         none,
         {"Doc", "A"},
         {{"Doc", 1}, {"A", 1}},
         {"A", "Doc"},
         {}},
        {"own target dropped, stays mapped",
         {"Doc", "A"},
         none,
         {"A"},
         {{"Doc", 1}, {"A", 1}},
         {"A"},
         {}},
        {"duplicate entries take one hold",
         {},
         none,
         {"A", "A", "B", "A"},
         {{"A", 1}, {"B", 1}},
         {"A", "B"},
         {}},
        {"duplicate entries leave no count behind",
         {"A", "A", "B"},
         none,
         {"B"},
         {{"A", -1}, {"B", 1}},
         {"B"},
         {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (!c.first.empty())
            rebuild(c.first);
        c.between();
        StandIn::setReferencedBins(c.list);
        EXPECT_TRUE(doc->update(Rebuild));
        expectHolders(c.holders);
        EXPECT_EQ(keys(), c.keys);
        EXPECT_EQ(StandIn::unmapped(), c.unmapped);
        expectPlatformBalanced();
    }
}

TEST_F(UpdateTest, RebuildWithoutListerDropsEverything) {
    rebuild({"A", "B"});
    StandIn::removeLister();
    EXPECT_TRUE(doc->update(Rebuild));
    EXPECT_EQ(keys(), Names{});
    EXPECT_EQ(StandIn::unmapped(), (Names{"A", "B"}));
    expectPlatformBalanced();
}

TEST_F(UpdateTest, ListerIsAskedWithAnEmptyAnswerAndErrorsOff) {
    static KsBinName sentinel;
    int countIn = -1;
    KsBinName* namesIn = &sentinel;
    int errorsOff = 0;
    StandIn::setLister([&](int* count, KsBinName** names) {
        countIn = *count;
        namesIn = *names;
        errorsOff = StandIn::errorsDisabled();
    });
    doc->update(Rebuild);
    EXPECT_EQ(countIn, 0);
    EXPECT_EQ(namesIn, nullptr);
    EXPECT_EQ(errorsOff, 1);
    expectPlatformBalanced();
}

// Malformed answers of the lister: nothing beyond the array is read.
TEST_F(UpdateTest, MalformedListsAreReadWithinBounds) {
    const std::string longName(KELM_NAME_SIZE - 1, 'x');
    StandIn::mapBin(longName);
    struct Case {
        const char* name;
        StandIn::Lister lister;
        Holders holders;
    };
    const Case cases[] = {
        {"negative count",
         [](int* count, KsBinName** names) {
             *names = StandIn::allocNames({"A"});
             *count = -3;
         },
         {{"A", 0}}},
        {"count without array", [](int* count, KsBinName**) { *count = 2; }, {{"A", 0}}},
        {"entry without NUL",
         [](int* count, KsBinName** names) {
             *names = StandIn::allocNames({"A"});
             std::memset((*names)[0], 'x', KELM_NAME_SIZE);
             *count = 1;
         },
         {{std::string(KELM_NAME_SIZE - 1, 'x'), 1}, {"A", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn::setLister(c.lister);
        EXPECT_TRUE(doc->update(Rebuild));
        expectHolders(c.holders);
        expectPlatformBalanced();
        doc->update(Release);
    }
}

TEST_F(UpdateTest, RebuildRecordsCurrentCounts) {
    StandIn::setModifyCount("A", 5);
    rebuild({"A"});
    EXPECT_FALSE(doc->isReferencedModified());
    StandIn::setModifyCount("A", 7);
    EXPECT_TRUE(doc->isReferencedModified());
    rebuild({"A"});  // kept: fresh recorded count
    EXPECT_FALSE(doc->isReferencedModified());
    EXPECT_EQ(holders("A"), 1);
}

// Walks visit keys by unsigned bytes: capitals before small letters, a name
// before its extensions, bytes above 0x7F last.
TEST_F(UpdateTest, KeysAreOrderedByUnsignedBytes) {
    const Names listed = {"ab", "\xC3\xA9", "Ab", "a", "AB"};
    for (const auto& name : listed)
        StandIn::mapBin(name);
    rebuild(listed);
    const Names order = {"AB", "Ab", "a", "ab", "\xC3\xA9"};
    EXPECT_EQ(keys(), order);

    StandIn::clearJournal();
    StandIn::setJournal(true);
    doc->update(Snapshot);
    EXPECT_EQ(StandIn::journalTexts("OmBinPtr"), order);
    StandIn::clearJournal();
    doc->update(Release);
    EXPECT_EQ(StandIn::journalTexts("OmBinPtr"), order);
    for (const auto& name : listed)
        EXPECT_EQ(holders(name), 0) << name;
}

TEST_F(UpdateTest, CheckDeletesTheTransactionListOnceAndStops) {
    struct Case {
        const char* name;
        std::function<void()> change;
        int deletes;
        Names visited;
    };
    const Case cases[] = {
        {"unchanged", [] {}, 0, {"A", "B", "C"}},
        {"count fell to 0", [] { StandIn::setModifyCount("B", 0); }, 0, {"A", "B", "C"}},
        {"first changed", [] { StandIn::setModifyCount("A", 6); }, 1, {"A"}},
        {"first left memory", [] { StandIn::dropBin("A"); }, 1, {"A"}},
        {"last changed", [] { StandIn::setModifyCount("C", 6); }, 1, {"A", "B", "C"}},
        {"several changed",
         [] {
             StandIn::setModifyCount("B", 9);
             StandIn::dropBin("C");
         },
         1,
         {"A", "B"}},
        {"no current target needed",
         [] {
             StandIn::setTargIdx(0);
             KgOm = nullptr;
             StandIn::setModifyCount("B", 6);
         },
         1,
         {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const char* name : {"A", "B", "C"})
            StandIn::setModifyCount(name, 5);
        rebuild({"C", "B", "A"});
        c.change();
        StandIn::setXnIgnoreBadBin(7);
        StandIn::clearJournal();
        StandIn::setJournal(true);
        EXPECT_TRUE(doc->update(Check));
        EXPECT_EQ(StandIn::xnlListDeletes(), c.deletes);
        EXPECT_EQ(StandIn::journalTexts("OmBinPtr"), c.visited);
        const Names bracket = c.deletes ? Names{"1", "7"} : Names{};
        EXPECT_EQ(StandIn::journalTexts("OmDocXnIgnoreBadBin"), bracket);
        if (c.deletes) {
            Names order;
            for (const auto& fn : StandIn::journalFunctions())
                if (fn.rfind("OmDocXn", 0) == 0)
                    order.push_back(fn);
            EXPECT_EQ(order,
                      (Names{"OmDocXnIgnoreBadBin", "OmDocXnlListDelete", "OmDocXnIgnoreBadBin"}));
        }
        EXPECT_EQ(StandIn::xnIgnoreBadBin(), 7);
    }
}

TEST_F(UpdateTest, CheckOnEmptyMapDeletesNothing) {
    StandIn::clearJournal();
    StandIn::setJournal(true);
    EXPECT_TRUE(doc->update(Check));
    EXPECT_EQ(StandIn::xnlListDeletes(), 0);
    EXPECT_TRUE(StandIn::journal().empty());
}

TEST_F(UpdateTest, IsReferencedModifiedComparesSigned) {
    struct Case {
        int recorded;
        int now;
        bool modified;
    };
    const Case cases[] = {
        {5, 6, true},
        {5, 5, false},
        {5, 0, false},
        {-1, 0, true},
        {0, -1, false},
        {INT_MIN, INT_MAX, true},
        {INT_MAX, INT_MIN, false},
    };
    EXPECT_FALSE(doc->isReferencedModified());  // empty map
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.recorded) + " -> " + std::to_string(c.now));
        StandIn::setModifyCount("A", c.recorded);
        rebuild({"A"});
        StandIn::setModifyCount("A", c.now);
        EXPECT_EQ(doc->isReferencedModified(), c.modified);
        EXPECT_EQ(doc->isReferencedModified(), c.modified);  // changes nothing
        EXPECT_EQ(holders("A"), 1);
    }
    StandIn::dropBin("A");
    EXPECT_TRUE(doc->isReferencedModified());
}

TEST_F(UpdateTest, SnapshotRecordsBinsInMemory) {
    rebuild({"A", "B"});
    StandIn::setModifyCount("A", 3);
    StandIn::setModifyCount("B", 4);
    EXPECT_TRUE(doc->isReferencedModified());
    KgOm = nullptr;  // no current-target test
    StandIn::setTargIdx(0);
    EXPECT_TRUE(doc->update(Snapshot));
    EXPECT_FALSE(doc->isReferencedModified());
    expectHolders({{"A", 1}, {"B", 1}});

    StandIn::dropBin("A");
    doc->update(Snapshot);
    EXPECT_TRUE(doc->isReferencedModified());  // A's entry keeps its count
    KgOm = doc->object();
    StandIn::setTargIdx(1);
    StandIn::mapBin("A");
    StandIn::setModifyCount("A", 3);
    EXPECT_TRUE(doc->isReferencedModified()) << "a newcomer named A is not the bin referenced";
}

TEST_F(UpdateTest, ReleaseGivesBackHoldsWithoutUnmapping) {
    rebuild({"A", "B", "C", "Doc"});
    otherReferences({"B"});
    StandIn::dropBin("C");
    EXPECT_TRUE(doc->update(Release));
    expectHolders({{"A", 0}, {"B", 1}, {"Doc", 1}});
    EXPECT_TRUE(StandIn::unmapped().empty());
    EXPECT_EQ(keys(), Names{});
    doc.reset();  // nothing left to give back
    expectHolders({{"A", 0}, {"B", 1}});
}

// Combinations of passes, run as release, check, rebuild, snapshot. Before:
// the map holds A (changed since recorded) and B; the list names A and C.
TEST_F(UpdateTest, PassesRunInFixedOrder) {
    struct Case {
        int flags;
        int deletes;
        Holders holders;
        Names keys;  // visited by isReferencedModified
        bool modified;
    };
    const Case cases[] = {
        {Release | Rebuild, 0, {{"A", 1}, {"B", 0}, {"C", 1}}, {"A", "C"}, false},
        {Release | Check, 0, {{"A", 0}, {"B", 0}, {"C", 0}}, {}, false},
        {Check | Rebuild, 1, {{"A", 1}, {"B", -1}, {"C", 1}}, {"A", "C"}, false},
        {Check | Snapshot, 1, {{"A", 1}, {"B", 1}, {"C", 0}}, {"A", "B"}, false},
        {Rebuild | Snapshot, 0, {{"A", 1}, {"B", -1}, {"C", 1}}, {"A", "C"}, false},
        {Release | Check | Rebuild | Snapshot,
         0,
         {{"A", 1}, {"B", 0}, {"C", 1}},
         {"A", "C"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        TearDown();
        SetUp();
        rebuild({"A", "B"});
        StandIn::setModifyCount("A", 1);
        StandIn::setReferencedBins({"A", "C"});
        EXPECT_TRUE(doc->update(c.flags));
        EXPECT_EQ(StandIn::xnlListDeletes(), c.deletes);
        expectHolders(c.holders);
        EXPECT_EQ(keys(), c.keys);
        EXPECT_EQ(doc->isReferencedModified(), c.modified);
    }
}

TEST_F(UpdateTest, CheckWithSnapshotDeletesOnceUnlessTheBinIsGone) {
    rebuild({"A", "B"});
    StandIn::setModifyCount("A", 1);
    doc->update(Check | Snapshot);
    doc->update(Check | Snapshot);
    EXPECT_EQ(StandIn::xnlListDeletes(), 1);

    StandIn::dropBin("B");
    doc->update(Check | Snapshot);
    doc->update(Check | Snapshot);
    EXPECT_EQ(StandIn::xnlListDeletes(), 3);
}

// An exception from the lister leaves update; the document's holds and map
// stay as they were, error reporting is on again, the array is freed.
TEST_F(UpdateTest, ThrowingListerLeavesEverythingAsBefore) {
    struct Case {
        const char* name;
        bool answers;  // fills the array before throwing
    };
    for (const Case& c : {Case{"before answering", false}, Case{"after answering", true}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        rebuild({"A", "B", "Doc"});
        StandIn::setModifyCount("B", 2);  // A unchanged, B changed: keys() stops at B
        const bool answers = c.answers;
        StandIn::setLister([answers](int* count, KsBinName** names) {
            if (answers) {
                *names = StandIn::allocNames({"B", "C"});
                *count = 2;
            }
            throw std::runtime_error("lister failed");
        });
        EXPECT_THROW(doc->update(Rebuild | Snapshot), std::runtime_error);
        expectHolders({{"A", 1}, {"B", 1}, {"C", 0}, {"Doc", 1}});
        expectPlatformBalanced();
        EXPECT_TRUE(StandIn::unmapped().empty());
        EXPECT_EQ(keys(), (Names{"A", "B"}));  // B's old recorded count
        EXPECT_TRUE(doc->isReferencedModified());

        doc->update(Release);
        expectHolders({{"A", 0}, {"B", 0}, {"C", 0}, {"Doc", 1}});
    }
}

// The document's release gives back its holds and unmaps, with its backup
// bin, a referenced bin that nobody else holds.
TEST_F(UpdateTest, DocumentReleaseGivesBackReferenceHolds) {
    StandIn::mapBin(StandIn::backupName("A"));
    StandIn::mapBin(StandIn::backupName("B"));
    rebuild({"A", "B", "Doc"});
    otherReferences({"B"});
    doc.reset();
    EXPECT_EQ(StandIn::unmapped(),
              (Names{StandIn::backupName("A"), "A", StandIn::sessionName("Doc"), "Doc"}));
    expectHolders({{"B", 1}, {StandIn::backupName("B"), 0}});
}

// The referenced bins as the host reads them: name order, and whether the
// document holds each one now.
TEST_F(UpdateTest, ReferencedBinsShowTheirHolds) {
    rebuild({"B", "A", "Doc"});
    auto entries = [&] {
        std::vector<std::pair<std::string, bool>> seen;
        for (int i = 0; i < doc->referencedCount(); ++i) {
            bool held = false;
            seen.emplace_back(doc->referencedBin(i, &held), held);
        }
        return seen;
    };
    using Entries = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(entries(), (Entries{{"A", true}, {"B", true}, {"Doc", false}}));
    StandIn::dropBin("A");
    StandIn::mapBin("A");  // a newcomer of the name holds nothing of doc's
    EXPECT_EQ(entries(), (Entries{{"A", false}, {"B", true}, {"Doc", false}}));
    EXPECT_EQ(doc->referencedBin(-1), nullptr);
    EXPECT_EQ(doc->referencedBin(3), nullptr);
}
