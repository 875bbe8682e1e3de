// Edges of the ledger's notes of unheld records, of stale holds and of the
// reference passes that altering the code showed no other check reaches.
// The ledger's own cases call the copy of the ledger compiled into this
// test; the cases through the System read the library's only through it.
#include "SystemFixture.h"

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "DsLedger.h"

namespace {

namespace Ledger = ds::Ledger;
using Role = Ledger::Role;

template <class Case>
std::string labelOf(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.label);
}

// --- the ledger's notes of records left with no holder ----------------------

// Wraps `bin` as a Database of the library does: one holder, and the role.
void wrap(KsObjBin* bin, Role role, const std::string& name) {
    Ledger::reserve(1);
    ++bin->map_count;
    Ledger::claim(bin, role, name.c_str());
}

Ledger::Hold hold(KsObjBin* bin, const std::string& name) {
    Ledger::reserve(1);
    return Ledger::take(bin, name.c_str());
}

// A bin in memory under `name`, obtained as a target, whose Database went
// without unmapping it: left with no holder.
KsObjBin* unheld(const std::string& name) {
    KsObjBin* bin = StandIn::mapBin(name);
    wrap(bin, Role::Target, name);
    --bin->map_count;
    Ledger::leftUnheld(bin);
    return bin;
}

class UnheldNotes : public PlatformTest {
protected:
    void TearDown() override {
        for (const std::string& name : StandIn::mappedBins())
            Ledger::unmap(StandIn::bin(name), name.c_str());
        EXPECT_EQ(Ledger::unheldRecords(), 0u) << "a note outlives its record";
        EXPECT_EQ(Ledger::roles(), 0u);
        EXPECT_EQ(Ledger::held(), 0u);
        PlatformTest::TearDown();
    }
};

// Whatever takes an unheld record back ends its note: the record is in use,
// and a prune must never end it.
struct TakeBackCase {
    const char* label;
    Ledger::Hold (*takeBack)(KsObjBin* bin, const std::string& name);
};

void PrintTo(const TakeBackCase& c, std::ostream* os) {
    *os << c.label;
}

class TakenBack : public UnheldNotes, public ::testing::WithParamInterface<TakeBackCase> {};

TEST_P(TakenBack, EndsTheNote) {
    KsObjBin* bin = unheld("A");
    ASSERT_EQ(Ledger::unheldRecords(), 1u);
    const Ledger::Hold taken = GetParam().takeBack(bin, "A");
    EXPECT_EQ(Ledger::unheldRecords(), 0u);
    EXPECT_EQ(Ledger::roleOf(bin, "A"), Role::Target);
    if (taken.bin)
        EXPECT_TRUE(Ledger::giveBack(taken, bin));
    else
        --bin->map_count;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TakenBack,
    ::testing::Values(
        TakeBackCase{"ADatabase",
                     [](KsObjBin* bin, const std::string&) {
                         Ledger::observe(bin);
                         ++bin->map_count;
                         return Ledger::Hold();
                     }},
        TakeBackCase{"AClaim",
                     [](KsObjBin* bin, const std::string& name) {
                         wrap(bin, Role::Buffer, name);
                         return Ledger::Hold();
                     }},
        TakeBackCase{"AHold", [](KsObjBin* bin, const std::string& name) { return hold(bin, name); }}),
    labelOf<TakeBackCase>);

// What happens to an unheld bin, and what its record and note are then:
// before a prune and after it.
struct FateCase {
    const char* label;
    // Returns the name the bin bears afterwards; empty: it left memory.
    std::string (*fate)(KsObjBin*& bin);
    std::size_t notesBefore;  // before prune()
    std::size_t notesAfter;   // after prune()
    Role role;                // of the record afterwards
};

void PrintTo(const FateCase& c, std::ostream* os) {
    *os << c.label;
}

class Fate : public UnheldNotes, public ::testing::WithParamInterface<FateCase> {};

TEST_P(Fate, DecidesTheRecordAndItsNote) {
    const FateCase& c = GetParam();
    KsObjBin* bin = unheld("Unheld-long");
    const std::string name = c.fate(bin);
    EXPECT_EQ(Ledger::unheldRecords(), c.notesBefore) << "before a prune";
    Ledger::prune();
    EXPECT_EQ(Ledger::unheldRecords(), c.notesAfter) << "after a prune";
    EXPECT_EQ(Ledger::roles(), c.role == Role::None ? 0u : 1u);
    if (!name.empty()) {
        ASSERT_EQ(StandIn::bin(name), bin);
        EXPECT_EQ(Ledger::roleOf(bin, name.c_str()), c.role);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fate,
    ::testing::Values(
        FateCase{"StaysUnderItsName", [](KsObjBin*&) { return std::string("Unheld-long"); }, 1, 1,
                 Role::Target},
        FateCase{"RenamedByTheLibrary",
                 [](KsObjBin*& bin) {
                     StandIn::renameBin("Unheld-long", "B");  // a shorter name
                     Ledger::renamed(bin, "B");
                     return std::string("B");
                 },
                 1, 1, Role::Target},
        FateCase{"LeftMemory",
                 [](KsObjBin*&) {
                     StandIn::dropBin("Unheld-long");
                     return std::string();
                 },
                 1, 0, Role::None},
        FateCase{"ANewcomerBearsItsName",
                 [](KsObjBin*& bin) {
                     // Made while the old bin is there: at another address.
                     bin = StandIn::mapBin("Newcomer");
                     StandIn::dropBin("Unheld-long");
                     StandIn::renameBin("Newcomer", "Unheld-long");
                     return std::string("Unheld-long");
                 },
                 1, 0, Role::None},
        FateCase{"UnmappedByTheLibrary",
                 [](KsObjBin*& bin) {
                     Ledger::unmap(bin, "Unheld-long");
                     return std::string();
                 },
                 0, 0, Role::None},
        FateCase{"ArrivedAtItsAddress",
                 [](KsObjBin*& bin) {
                     Ledger::arrived(bin);  // a bin made at the address, of the same name
                     return std::string("Unheld-long");
                 },
                 0, 0, Role::None}),
    labelOf<FateCase>);

TEST_F(UnheldNotes, LeftUnheldTwiceIsNotedOnce) {
    Ledger::reserve(4);  // room for more notes than there are records
    KsObjBin* bin = unheld("A");
    Ledger::leftUnheld(bin);
    EXPECT_EQ(Ledger::unheldRecords(), 1u);
    StandIn::dropBin("A");
    Ledger::prune();
    EXPECT_EQ(Ledger::unheldRecords(), 0u);
    EXPECT_EQ(Ledger::roles(), 0u);
}

// Taking one record back ends its own note, not another's.
TEST_F(UnheldNotes, EndingOneNoteKeepsTheOthers) {
    KsObjBin* first = unheld("A");
    unheld("B");
    unheld("C");
    Ledger::observe(first);
    ++first->map_count;
    StandIn::dropBin("B");
    StandIn::dropBin("C");
    Ledger::prune();
    EXPECT_EQ(Ledger::roles(), 1u) << "B's and C's records go with their bins";
    EXPECT_EQ(Ledger::unheldRecords(), 0u);
    --first->map_count;
}

// Every record that holds may be left unheld by a pass that does not
// allocate: the room for its note is there beforehand.
TEST_F(UnheldNotes, EveryRecordThatHeldIsNoted) {
    const std::vector<std::string> names = {"A", "B", "C", "D", "E"};
    std::vector<Ledger::Hold> holds;
    for (const std::string& name : names) {
        KsObjBin* bin = StandIn::mapBin(name);
        wrap(bin, Role::Target, name);
        holds.push_back(hold(bin, name));
        --bin->map_count;  // the Database goes elsewhere
    }
    for (const Ledger::Hold& taken : holds) {
        ASSERT_TRUE(Ledger::giveBack(taken, taken.bin));
        ASSERT_EQ(taken.bin->map_count, 0);
        Ledger::leftUnheld(taken.bin);
    }
    EXPECT_EQ(Ledger::unheldRecords(), names.size());
    for (const std::string& name : names)
        StandIn::dropBin(name);
    Ledger::prune();
    EXPECT_EQ(Ledger::roles(), 0u) << "every record goes with its bin";
}

// --- stale holds --------------------------------------------------------------

// A hold given back when nothing bears its entry's name any more ends the
// record only when the entry's name is the one the library last gave it.
struct StaleCase {
    const char* label;
    std::string (*away)(KsObjBin* bin);  // returns the name it bears now; empty: none
    Role role;
};

void PrintTo(const StaleCase& c, std::ostream* os) {
    *os << c.label;
}

class StaleHold : public UnheldNotes, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleHold, EndsTheRecordOnlyWhenItsBinLeft) {
    KsObjBin* bin = StandIn::mapBin("A");
    wrap(bin, Role::Target, "A");
    const Ledger::Hold taken = hold(bin, "A");
    const std::string now = GetParam().away(bin);
    EXPECT_FALSE(Ledger::giveBack(taken, nullptr, false, "A"));
    EXPECT_EQ(Ledger::roles(), GetParam().role == Role::None ? 0u : 1u);
    EXPECT_EQ(Ledger::held(), 0u);
    if (!now.empty()) {
        EXPECT_EQ(Ledger::roleOf(bin, now.c_str()), GetParam().role);
        bin->map_count = 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleHold,
                         ::testing::Values(StaleCase{"RenamedAwayByTheLibrary",
                                                     [](KsObjBin* bin) {
                                                         StandIn::renameBin("A", "B");
                                                         Ledger::renamed(bin, "B");
                                                         return std::string("B");
                                                     },
                                                     Role::Target},
                                           StaleCase{"LeftMemory",
                                                     [](KsObjBin*) {
                                                         StandIn::dropBin("A");
                                                         return std::string();
                                                     },
                                                     Role::None}),
                         labelOf<StaleCase>);

// A record that holds is no newcomer whatever name it is looked up by: only
// a count below its holds or its unmap ends it.
TEST_F(UnheldNotes, HeldRecordLookedUpUnderAnotherNameStays) {
    KsObjBin* bin = StandIn::mapBin("A");
    wrap(bin, Role::Target, "A");
    const Ledger::Hold taken = hold(bin, "A");
    StandIn::renameBin("A", "Z");  // not by the library
    EXPECT_EQ(Ledger::roleOf(bin, "Z"), Role::Target);
    EXPECT_TRUE(Ledger::giveBack(taken, bin));
    --bin->map_count;
}

// --- through the System ---------------------------------------------------------

constexpr int kRebuild = ds::Document::UpdateRebuild;
constexpr int kRelease = ds::Document::UpdateRelease;

class ThroughTheSystem : public SystemTest {
protected:
    void TearDown() override {
        StandIn::removeLister();
        SystemTest::TearDown();
    }
    static void references(ds::Document* doc, const std::vector<std::string>& names) {
        KgOm = doc->object();
        StandIn::setReferencedBins(names);
        doc->update(kRebuild);
        KgOm = KgOg;
    }
    static void release(ds::Document* doc) {
        KgOm = doc->object();
        doc->update(kRelease);
        KgOm = KgOg;
    }
    // Throws from the referenced-bins lister after renaming documents.
    static void rebuildRenamingAway(ds::System* sys, ds::Document* doc,
                                    const std::vector<std::pair<std::string, std::string>>& renames) {
        StandIn::setLister([sys, renames](int*, KsBinName**) {
            for (const auto& rename : renames)
                sys->renameDocument(rename.first.c_str(), rename.second.c_str());
            throw std::runtime_error("lister");
        });
        KgOm = doc->object();
        EXPECT_THROW(doc->update(kRebuild), std::runtime_error);
        KgOm = KgOg;
        StandIn::removeLister();
    }
    static void useReusedAddresses() {
        StandIn::Contract reuse = StandIn::contract();
        reuse.reuse_addresses = true;
        StandIn::setContract(reuse);
    }
    int wrappedBins() const {
        int wrapped = -1;
        sys->trackedBins(&wrapped, nullptr);
        return wrapped;
    }
    int heldBins() const {
        int held = -1;
        sys->trackedBins(nullptr, &held);
        return held;
    }
};

// A bin left with no holder (by a release pass, or by a rebuild that drops
// it modified) that then leaves memory takes its role along at the next
// clearDocuments: no record stays for it.
struct LeftUnheldCase {
    const char* label;
    bool byRebuild;
};

void PrintTo(const LeftUnheldCase& c, std::ostream* os) {
    *os << c.label;
}

class LeftUnheldThenGone : public ThroughTheSystem,
                           public ::testing::WithParamInterface<LeftUnheldCase> {};

TEST_P(LeftUnheldThenGone, KeepsNoRoleAfterAClear) {
    ds::Document* referrer = sys->createDocument("Q");
    ASSERT_NE(referrer, nullptr);
    const std::string bin = StandIn::sessionName("Y");
    ASSERT_NE(sys->createDocument("Y"), nullptr);
    references(referrer, {bin});
    ASSERT_TRUE(sys->deleteDocument("Y"));
    if (GetParam().byRebuild) {
        StandIn::setBinModified(bin, 1);  // not unmapped when dropped
        references(referrer, {});
    } else {
        release(referrer);
    }
    ASSERT_EQ(holders(bin), 0) << "left with no holder";
    StandIn::dropBin(bin);  // the object manager lets it go
    sys->clearDocuments();
    EXPECT_EQ(wrappedBins(), 0);
    EXPECT_EQ(heldBins(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftUnheldThenGone,
                         ::testing::Values(LeftUnheldCase{"ByAReleasePass", false},
                                           LeftUnheldCase{"ByARebuildThatDropsIt", true}),
                         labelOf<LeftUnheldCase>);

// A backup bin that a rebuild dropped, modified, is no longer the library's:
// it follows its target's rename like any backup in memory.
TEST_F(ThroughTheSystem, BackupDroppedByARebuildFollowsItsTarget) {
    ds::Document* referrer = sys->createDocument("Q");
    ASSERT_NE(referrer, nullptr);
    ASSERT_NE(sys->createDocument("T"), nullptr);
    const std::string backup = StandIn::backupName("T");
    KsObjBin* bak = StandIn::mapBin(backup);
    references(referrer, {backup});
    StandIn::setBinModified(backup, 1);  // stays in memory when dropped
    references(referrer, {});
    ASSERT_EQ(StandIn::bin(backup), bak);
    ASSERT_EQ(bak->map_count, 0);
    ASSERT_TRUE(sys->renameDocument("T", "U"));
    EXPECT_EQ(StandIn::bin(StandIn::backupName("U")), bak) << "re-keyed with its target";
}

// A hold gone stale while another entry holds the same record is dropped
// once: the other entry's hold stays counted.
TEST_F(ThroughTheSystem, StaleHoldGoesOnceWhileAnotherEntryHolds) {
    ds::Document* first = sys->createDocument("Q1");
    ds::Document* second = sys->createDocument("Q2");
    ASSERT_TRUE(first && second);
    StandIn::mapBin("P");
    references(first, {"P"});
    references(second, {"P"});
    ASSERT_EQ(holders("P"), 2);
    StandIn::renameBin("P", "P2");  // behind the library's back
    references(first, {});
    EXPECT_EQ(heldBins(), 1) << "Q2's entry still holds it";
    StandIn::renameBin("P2", "P");
    ASSERT_TRUE(sys->deleteDocument("Q2"));
    EXPECT_EQ(heldBins(), 0);
    EXPECT_EQ(holders("P"), 1) << "Q1's count, which went stale behind the library's back";
}

// One rebuild whose lister renames two referenced bins away and throws:
// both entries hold again when their names come back.
TEST_F(ThroughTheSystem, TwoEntriesRenamedAwayByOneRebuildBothHoldAgain) {
    ds::Document* referrer = sys->createDocument("O");
    ASSERT_NE(referrer, nullptr);
    createAll({"X1", "X2"});
    references(referrer, {"X1", "X2"});
    rebuildRenamingAway(sys, referrer, {{"X1", "X1b"}, {"X2", "X2b"}});
    ASSERT_TRUE(sys->renameDocument("X1b", "X1"));
    ASSERT_TRUE(sys->renameDocument("X2b", "X2"));
    EXPECT_EQ(holders("X1"), 2);
    EXPECT_EQ(holders("X2"), 2);
    ASSERT_TRUE(sys->deleteDocument("O"));
    EXPECT_EQ(holders("X1"), 1);
    EXPECT_EQ(holders("X2"), 1);
}

// An entry made on another record stays under its name when the document's
// own target, which took that name meanwhile, is renamed on: it holds again
// when its own bin gets the name back.
TEST_F(ThroughTheSystem, EntryOfAnotherRecordStaysWhenTheTargetMovesOn) {
    ds::Document* referrer = sys->createDocument("D");
    ASSERT_NE(referrer, nullptr);
    ASSERT_NE(sys->createDocument("P"), nullptr);
    references(referrer, {"P"});
    rebuildRenamingAway(sys, referrer, {{"P", "P2"}});
    ASSERT_TRUE(sys->renameDocument("D", "P"));  // D's target takes the name
    ASSERT_TRUE(sys->renameDocument("P", "R"));  // and moves on
    ASSERT_TRUE(sys->renameDocument("P2", "P"));
    EXPECT_EQ(holders("P"), 2) << "the entry made on it holds again";
    ASSERT_TRUE(sys->deleteDocument("R"));
    EXPECT_EQ(holders("P"), 1);
}

// A bin the library holds leaves memory behind its back and a newcomer takes
// its address and name: a Database the host wraps it in must not let the
// stale hold count in it.
TEST_F(ThroughTheSystem, HostDatabaseOnANewcomerAtAHeldAddress) {
    useReusedAddresses();
    ds::Document* referrer = sys->createDocument("Q");
    ASSERT_NE(referrer, nullptr);
    KsObjBin* held = StandIn::mapBin("P");
    references(referrer, {"P"});
    ASSERT_EQ(holders("P"), 1);
    OmBinUnMap("P", 0);  // behind the library's back
    KsObjBin* newcomer = StandIn::mapBin("P");
    ASSERT_EQ(newcomer, held) << "the address comes back";
    auto kept = std::make_unique<ds::Database>(newcomer);
    ASSERT_TRUE(sys->deleteDocument("Q"));
    ASSERT_EQ(holders("P"), 1) << "the host's Database alone";
    kept.reset();
}

// A bin whose role the library keeps leaves memory behind its back, and the
// object manager makes a bin of the same name at its address for a new
// document, made or located: the newcomer is not taken for the bin it
// replaced. Here an unheld target that bears a session name gives its
// address to the session bin of a new document, whose buffer a rename must
// not take as its target.
struct NewcomerCase {
    const char* label;
    bool stored;  // the new document's buffer is located, else made
};

void PrintTo(const NewcomerCase& c, std::ostream* os) {
    *os << c.label;
}

class NewcomerOfAnUnheldName : public ThroughTheSystem,
                               public ::testing::WithParamInterface<NewcomerCase> {};

TEST_P(NewcomerOfAnUnheldName, IsNotTakenForTheBinItReplaced) {
    useReusedAddresses();
    const std::string session = StandIn::sessionName("B");
    ds::Document* referrer = sys->createDocument("Q");
    ASSERT_NE(referrer, nullptr);
    ASSERT_NE(sys->createDocument("Y"), nullptr);
    ASSERT_TRUE(sys->renameDocument("Y", session.c_str()));  // a target under a session name
    KsObjBin* target = StandIn::bin(session);
    ASSERT_NE(target, nullptr);
    references(referrer, {session});
    ASSERT_TRUE(sys->deleteDocument(session.c_str()));
    release(referrer);
    ASSERT_EQ(holders(session), 0) << "left with no holder, its role kept";
    StandIn::dropBin(session);  // behind the library's back
    if (GetParam().stored)
        StandIn::addStoredBin(session);
    ASSERT_NE(sys->createDocument("B"), nullptr);
    ASSERT_EQ(StandIn::bin(session), target) << "B's buffer takes the freed address";

    ASSERT_NE(sys->createDocument("Z"), nullptr);
    auto sharer = std::make_unique<ds::Document>("dir\\Z");  // Z's target is shared
    EXPECT_FALSE(sys->renameDocument("Z", session.c_str())) << "B's buffer is no target";
    sharer.reset();
}

INSTANTIATE_TEST_SUITE_P(Cases, NewcomerOfAnUnheldName,
                         ::testing::Values(NewcomerCase{"Made", false}, NewcomerCase{"Located", true}),
                         labelOf<NewcomerCase>);

// The same for the bin a rename hands the target over to: made at the
// address of an unheld session bin of its name, it is no buffer.
TEST_F(ThroughTheSystem, NewTargetOfAHandOverIsNotTakenForTheBinItReplaced) {
    useReusedAddresses();
    const std::string session = StandIn::sessionName("W");
    ds::Document* referrer = sys->createDocument("Q");
    ASSERT_NE(referrer, nullptr);
    ASSERT_NE(sys->createDocument("W"), nullptr);
    KsObjBin* buffer = StandIn::bin(session);
    references(referrer, {session});
    ASSERT_TRUE(sys->deleteDocument("W"));
    release(referrer);
    ASSERT_EQ(holders(session), 0) << "left with no holder, its role kept";
    ASSERT_NE(sys->createDocument("A"), nullptr);
    auto sharer = std::make_unique<ds::Document>("dir\\A");  // A's target is shared
    StandIn::dropBin(session);  // behind the library's back
    ASSERT_TRUE(sys->renameDocument("A", session.c_str()));
    ASSERT_EQ(StandIn::bin(session), buffer) << "the new target takes the freed address";
    ds::Document* w = sys->createDocument("W");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->bufferDatabase(), nullptr) << "A's target is no buffer";
    sharer.reset();
}

}  // namespace
