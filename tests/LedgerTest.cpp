// The life of a ledger record, transition by transition, and the ledger
// driven at random against a plain model of its rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "DsLedger.h"
#include "Fixture.h"

namespace {

namespace Ledger = ds::Ledger;
using Role = Ledger::Role;

class LedgerLife : public PlatformTest {
protected:
    // Wraps `bin` as a Database of the library does: one holder, and the role.
    static void wrap(KsObjBin* bin, Role role, const char* name) {
        Ledger::reserve(1);
        ++bin->map_count;
        Ledger::claim(bin, role, name);
    }
    static Ledger::Hold hold(KsObjBin* bin, const char* name) {
        Ledger::reserve(1);
        return Ledger::take(bin, name);
    }
    void TearDown() override {
        for (const std::string& name : StandIn::mappedBins())
            Ledger::unmap(StandIn::bin(name), name.c_str());
        EXPECT_EQ(Ledger::roles(), 0u);
        EXPECT_EQ(Ledger::held(), 0u);
        PlatformTest::TearDown();
    }
};

TEST_F(LedgerLife, ObtainedKeepsTheRoleItWasFirstWrappedIn) {
    KsObjBin* bin = StandIn::mapBin("A");
    EXPECT_EQ(Ledger::roleOf(bin, "A"), Role::None) << "gone";
    wrap(bin, Role::Target, "A");
    wrap(bin, Role::Buffer, "A");
    EXPECT_EQ(Ledger::roleOf(bin, "A"), Role::Target);
    EXPECT_EQ(Ledger::roles(), 1u);
}

TEST_F(LedgerLife, HeldWithoutARoleGoesWithItsLastHold) {
    KsObjBin* bin = StandIn::mapBin("A");
    const Ledger::Hold first = hold(bin, "A");
    const Ledger::Hold second = hold(bin, "A");
    EXPECT_EQ(bin->map_count, 2);
    EXPECT_TRUE(Ledger::tracked(bin));
    EXPECT_TRUE(Ledger::giveBack(first, bin));
    EXPECT_TRUE(Ledger::tracked(bin));
    EXPECT_TRUE(Ledger::giveBack(second, bin));
    EXPECT_FALSE(Ledger::tracked(bin)) << "held -> gone";
    EXPECT_EQ(bin->map_count, 0);
}

TEST_F(LedgerLife, UnheldKeepsItsRoleAndIsTakenBack) {
    KsObjBin* bin = StandIn::mapBin("A");
    wrap(bin, Role::Buffer, "A");
    const Ledger::Hold reference = hold(bin, "A");
    --bin->map_count;  // the Database goes elsewhere, its bin staying
    EXPECT_TRUE(Ledger::giveBack(reference, bin));
    ASSERT_EQ(bin->map_count, 0);
    Ledger::forget(bin);  // what a rebuild does with its old entries
    EXPECT_EQ(Ledger::roleOf(bin, "A"), Role::Buffer) << "unheld";
    wrap(bin, Role::Target, "A");
    EXPECT_EQ(Ledger::roleOf(bin, "A"), Role::Buffer) << "unheld -> obtained";
    --bin->map_count;
}

TEST_F(LedgerLife, RenamedRecordKeepsItsRoleUnderTheNewName) {
    KsObjBin* bin = StandIn::mapBin("A");
    wrap(bin, Role::Buffer, "A");
    StandIn::renameBin("A", "B");
    Ledger::renamed(bin, "B");
    EXPECT_EQ(Ledger::roleOf(bin, "B"), Role::Buffer);
    --bin->map_count;
}

TEST_F(LedgerLife, RevivableHoldCountsAgainOnlyOnItsRecord) {
    KsObjBin* bin = StandIn::mapBin("A");
    wrap(bin, Role::Target, "A");
    const Ledger::Hold reference = hold(bin, "A");
    EXPECT_TRUE(Ledger::giveBack(reference, bin, true));
    EXPECT_FALSE(Ledger::current(reference, bin)) << "given back for now";
    const Ledger::Hold again = Ledger::retake(reference, bin, "A");
    EXPECT_EQ(again.generation, reference.generation) << "revivable -> held";
    EXPECT_TRUE(Ledger::current(again, bin));
    EXPECT_EQ(bin->map_count, 2);
    EXPECT_TRUE(Ledger::giveBack(again, bin));

    KsObjBin* other = StandIn::mapBin("B");
    EXPECT_EQ(Ledger::retake(reference, other, "B").generation, 0u) << "another record";
    EXPECT_EQ(other->map_count, 0);
    --bin->map_count;
}

// Every way a record ends: its role and holds are gone, and a hold taken
// before is stale, never given back on what is at the address now.
struct EndCase {
    const char* label;
    void (*end)(KsObjBin*& bin);
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.label;
}

class RecordEnds : public LedgerLife, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RecordEnds, RoleAndHoldsGo) {
    KsObjBin* bin = StandIn::mapBin("A");
    wrap(bin, Role::Target, "A");
    const Ledger::Hold reference = hold(bin, "A");
    GetParam().end(bin);
    ASSERT_NE(bin, nullptr);
    const int count = bin->map_count;
    EXPECT_EQ(Ledger::roleOf(bin, "A"), Role::None);
    EXPECT_FALSE(Ledger::current(reference, bin));
    EXPECT_FALSE(Ledger::giveBack(reference, bin));
    EXPECT_EQ(bin->map_count, count) << "a stale hold touches no count";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordEnds,
    ::testing::Values(
        EndCase{"UnmappedByTheLibrary",
                [](KsObjBin*& bin) {
                    Ledger::unmap(bin, "A");
                    bin = StandIn::mapBin("A");
                }},
        EndCase{"ArrivedAtItsAddress",
                [](KsObjBin*& bin) {
                    bin->map_count = 0;
                    Ledger::arrived(bin);
                }},
        EndCase{"CountBelowItsHolds", [](KsObjBin*& bin) { bin->map_count = 0; }}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.label); });

// A record that holds nothing, looked up under another name than the one
// the library gave it: a newcomer at its address.
TEST_F(LedgerLife, UnheldRecordLookedUpUnderAnotherNameEnds) {
    KsObjBin* bin = StandIn::mapBin("A");
    wrap(bin, Role::Target, "A");
    StandIn::renameBin("A", "Z");  // not by the library
    EXPECT_EQ(Ledger::roleOf(bin, "Z"), Role::None);
    --bin->map_count;
}

// A hold given back after its bin bore another name (renamed away) leaves
// the record's role: only the bin's leaving memory ends it.
TEST_F(LedgerLife, StaleHoldLeavesTheRoleOfARecordRenamedAway) {
    KsObjBin* bin = StandIn::mapBin("A");
    wrap(bin, Role::Target, "A");
    const Ledger::Hold reference = hold(bin, "A");
    StandIn::renameBin("A", "B");
    Ledger::renamed(bin, "B");
    EXPECT_FALSE(Ledger::giveBack(reference, nullptr)) << "nothing under the entry's name";
    EXPECT_EQ(Ledger::roleOf(bin, "B"), Role::Target);
    bin->map_count = 1;
}

// A record left with no holder: noted under the name it was left under,
// kept while its bin is there under that name or another the library gave
// it, taken back by a new holder, and pruned once its bin has gone.
class UnheldRecord : public LedgerLife {
protected:
    // A target whose only holder, a reference, went without an unmap.
    KsObjBin* leaveUnheld(const char* name) {
        KsObjBin* bin = StandIn::mapBin(name);
        wrap(bin, Role::Target, name);
        const Ledger::Hold reference = hold(bin, name);
        --bin->map_count;  // the Database goes, its bin staying
        EXPECT_TRUE(Ledger::giveBack(reference, bin));
        Ledger::leftUnheld(bin);
        return bin;
    }
};

TEST_F(UnheldRecord, StaysWhileItsBinIsThere) {
    KsObjBin* bin = leaveUnheld("A");
    EXPECT_EQ(Ledger::unheldRecords(), 1u);
    Ledger::prune();
    EXPECT_EQ(Ledger::roleOf(bin, "A"), Role::Target);
    StandIn::renameBin("A", "B");
    Ledger::renamed(bin, "B");  // the library's rename follows it
    Ledger::prune();
    EXPECT_EQ(Ledger::roleOf(bin, "B"), Role::Target);
}

TEST_F(UnheldRecord, GoesWithItsBinAndItsNoteToo) {
    using End = void (*)(KsObjBin*);
    const std::pair<const char*, End> ends[] = {
        {"left memory behind the library's back, then pruned",
         [](KsObjBin*) {
             OmBinUnMap("A", 0);
             Ledger::prune();
         }},
        {"unmapped by the library", [](KsObjBin* bin) { Ledger::unmap(bin, "A"); }},
        {"a newcomer arrived at its address",
         [](KsObjBin* bin) {
             Ledger::arrived(bin);
             Ledger::unmap(bin, "A");
         }},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.first);
        end.second(leaveUnheld("A"));
        EXPECT_EQ(Ledger::roles(), 0u);
        EXPECT_EQ(Ledger::unheldRecords(), 0u);
    }
}

TEST_F(UnheldRecord, TakenBackIsNoLongerUnheld) {
    using TakeBack = void (*)(KsObjBin*);
    const TakeBack takeBacks[] = {
        [](KsObjBin* bin) { wrap(bin, Role::Buffer, "A"); },
        [](KsObjBin* bin) { hold(bin, "A"); },
        [](KsObjBin* bin) {
            Ledger::observe(bin);  // a Database the host makes
            ++bin->map_count;
        },
    };
    for (TakeBack takeBack : takeBacks) {
        KsObjBin* bin = leaveUnheld("A");
        takeBack(bin);
        EXPECT_EQ(Ledger::unheldRecords(), 0u);
        StandIn::renameBin("A", "B");  // not by the library: the name is no proof
        Ledger::prune();
        EXPECT_EQ(Ledger::roles(), 1u) << "a holder has it: never pruned";
        bin->map_count = 0;
        Ledger::unmap(bin, "B");
    }
}

TEST_F(UnheldRecord, EveryRecordThatHoldsHasRoomToBeLeftUnheld) {
    std::vector<std::pair<KsObjBin*, Ledger::Hold>> held;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "Bin" + std::to_string(i);
        KsObjBin* bin = StandIn::mapBin(name);
        wrap(bin, Role::Target, name.c_str());
        --bin->map_count;
        held.emplace_back(bin, hold(bin, name.c_str()));
    }
    for (auto& entry : held) {
        EXPECT_TRUE(Ledger::giveBack(entry.second, entry.first));
        Ledger::leftUnheld(entry.first);  // never allocates
    }
    EXPECT_EQ(Ledger::unheldRecords(), held.size());
}

// --- the ledger at random against a model -----------------------------------

// The rules, stated on their own: a record is made by the first claim or
// take; its role is the first claimed; it counts the holds taken and not
// given back; it ends when the library unmaps its bin, when arrived() is
// told of its address, when its bin's map_count falls below its holds, or
// when, holding nothing, it is looked up under another name than the one
// the library last gave it; a record with no role ends with its last hold.
// A record left with no holder is noted under its name (renames by the
// library follow it) until a holder comes back; a prune ends the noted
// records whose bin is not under that name.
struct ModelRecord {
    Role role = Role::None;
    int holds = 0;
    std::string name;
    bool unheld = false;      // left with no holder, noted under `unheld_name`
    std::string unheld_name;
};

TEST_F(LedgerLife, AgreesWithAModelAtRandom) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    StandIn::Contract reuse = StandIn::contract();
    reuse.reuse_addresses = true;  // newcomers at freed addresses
    StandIn::setContract(reuse);

    const std::vector<std::string> names = {"A", "B", "C", "D", "E", "F"};
    std::map<std::string, KsObjBin*> bins;    // by the name it bears now
    std::map<KsObjBin*, int> wraps;           // the Databases' share of map_count
    std::map<KsObjBin*, ModelRecord> model;   // what the ledger must keep
    std::vector<std::pair<Ledger::Hold, std::string>> holds;  // taken, with the entry's name
    for (const std::string& name : names) {
        bins[name] = StandIn::mapBin(name);
        wraps[bins[name]] = 0;
    }
    auto pick = [&]() -> const std::string& { return names[random() % names.size()]; };
    auto endRecord = [&](KsObjBin* bin) {
        model.erase(bin);
        for (auto& taken : holds)
            if (taken.first.bin == bin)
                taken.first.generation = 0;  // stale from now on: the test forgets it
    };
    // The newcomer rules, applied before a look-up under `name` (null: none).
    auto looked = [&](KsObjBin* bin, const char* name) {
        auto record = model.find(bin);
        if (record == model.end())
            return;
        if (bin->map_count < record->second.holds ||
            (record->second.holds == 0 && name && record->second.name != name))
            endRecord(bin);
    };

    for (int step = 0; step < 4000; ++step) {
        const std::string& name = pick();
        KsObjBin* bin = bins[name];
        SCOPED_TRACE("step " + std::to_string(step) + " on " + name);
        switch (random() % 11) {
        case 0: {  // wrap in a role
            const Role role = random() % 2 ? Role::Buffer : Role::Target;
            looked(bin, name.c_str());
            ModelRecord& record = model[bin];
            if (record.name.empty())
                record.name = name;
            if (record.role == Role::None)
                record.role = role;
            record.unheld = false;
            ++wraps[bin];
            wrap(bin, role, name.c_str());
            break;
        }
        case 1: {  // take a hold
            looked(bin, name.c_str());
            ModelRecord& record = model[bin];
            if (record.name.empty())
                record.name = name;
            ++record.holds;
            record.unheld = false;
            holds.emplace_back(hold(bin, name.c_str()), name);
            break;
        }
        case 2: {  // give a hold back, found under its entry's name
            if (holds.empty())
                break;
            const std::size_t which = random() % holds.size();
            const auto taken = holds[which];
            holds.erase(holds.begin() + static_cast<std::ptrdiff_t>(which));
            auto found = bins.find(taken.second);
            KsObjBin* under = found == bins.end() ? nullptr : found->second;
            if (under == taken.first.bin && taken.first.generation != 0)
                looked(under, nullptr);
            auto record = model.find(taken.first.bin);
            const bool current = taken.first.generation != 0 && under == taken.first.bin &&
                                 record != model.end() && record->second.holds > 0;
            EXPECT_EQ(Ledger::giveBack(taken.first, under), current);
            if (record != model.end() && taken.first.generation != 0 &&
                (current || under != taken.first.bin)) {
                --record->second.holds;
                if (record->second.holds <= 0 && record->second.role == Role::None) {
                    model.erase(record);
                } else if (current && under->map_count == 0) {
                    // As a release pass does: the bin stays with no holder.
                    record->second.unheld = true;
                    record->second.unheld_name = taken.second;
                    Ledger::leftUnheld(under);
                }
            }
            break;
        }
        case 3:  // a Database goes; at no holder the library unmaps
            if (wraps[bin] == 0)
                break;
            --wraps[bin];
            --bin->map_count;
            if (bin->map_count <= 0) {
                endRecord(bin);
                Ledger::unmap(bin, name.c_str());
                wraps.erase(bin);
                bins[name] = StandIn::mapBin(name);
                wraps[bins[name]] = 0;
            }
            break;
        case 4: {  // the library renames a bin to a free name of the set
            const std::string& to = pick();
            if (to == name)
                break;
            std::swap(bins[name], bins[to]);
            const std::string spare = "spare";
            StandIn::renameBin(name, spare);
            StandIn::renameBin(to, name);
            StandIn::renameBin(spare, to);
            for (const std::string* renamedName : {&name, &to}) {
                KsObjBin* renamed = bins[*renamedName];
                Ledger::renamed(renamed, renamedName->c_str());
                if (model.count(renamed)) {
                    model[renamed].name = *renamedName;
                    model[renamed].unheld_name = *renamedName;
                }
            }
            break;
        }
        case 5:  // the object manager makes a bin at a freed address
            if (bin->map_count != 0)
                break;
            endRecord(bin);
            OmBinUnMap(name.c_str(), 0);
            wraps.erase(bin);
            bins[name] = StandIn::mapBin(name);
            wraps[bins[name]] = 0;
            Ledger::arrived(bins[name]);
            model.erase(bins[name]);
            break;
        case 6: {  // left with no holder
            auto record = model.find(bin);
            if (bin->map_count != 0 || record == model.end())
                break;
            if (!record->second.unheld && record->second.holds == 0) {
                record->second.unheld = true;
                record->second.unheld_name = name;
            }
            Ledger::leftUnheld(bin);
            break;
        }
        case 7: {  // prune: the unheld records whose bin is not under their name go
            std::vector<KsObjBin*> gone;
            for (const auto& record : model) {
                auto bearer = bins.find(record.second.unheld_name);
                if (record.second.unheld && (bearer == bins.end() || bearer->second != record.first))
                    gone.push_back(record.first);
            }
            for (KsObjBin* record : gone)
                endRecord(record);
            Ledger::prune();
            break;
        }
        default: {  // read the role
            looked(bin, name.c_str());
            auto record = model.find(bin);
            const Role expected = record == model.end() ? Role::None : record->second.role;
            ASSERT_EQ(Ledger::roleOf(bin, name.c_str()), expected);
            break;
        }
        }
        std::size_t roles = 0;
        std::size_t held = 0;
        for (const auto& record : model) {
            roles += record.second.role != Role::None;
            held += record.second.holds > 0;
        }
        std::size_t unheld = 0;
        for (const auto& record : model)
            unheld += record.second.unheld;
        ASSERT_EQ(Ledger::roles(), roles);
        ASSERT_EQ(Ledger::held(), held);
        ASSERT_EQ(Ledger::unheldRecords(), unheld);
    }
    for (auto& taken : holds)
        Ledger::giveBack(taken.first, bins.count(taken.second) ? bins[taken.second] : nullptr);
    for (auto& entry : bins)
        entry.second->map_count = 0;
}

}  // namespace
