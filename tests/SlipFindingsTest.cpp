// Edges of the ledger's notes of unheld records, of stale holds and of the
// reference passes that altering the code showed no other check reaches.
#include "SystemFixture.h"

#include <ostream>
#include <string>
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
                     StandIn::dropBin("Unheld-long");
                     KsObjBin* newcomer = StandIn::mapBin("Unheld-long");
                     if (newcomer == bin)
                         Ledger::arrived(newcomer);  // the address came back
                     bin = newcomer;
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

}  // namespace
