// The ledger's table of records by bin address: against a plain map through
// growth, shrinking and emptying, probe runs that wrap and cluster, its load
// bound, and a growth that fails.
#include <cstdint>
#include <map>
#include <new>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "AllocHook.h"
#include "DsRecordTable.h"

namespace {

namespace ds = TALVOR::KELM::Ds;

struct Record {
    int value = 0;
};
using Table = ds::RecordTable<Record>;

// The table only compares addresses, never reads them: spaced closer than
// bins ever are, so that many share a home and probe runs grow long.
const KsObjBin* binAt(std::size_t i) {
    return reinterpret_cast<const KsObjBin*>(std::uintptr_t{0x10000} + i * 48);
}

// Every record of the model is found with its value, and no other is.
void expectSame(Table& table, const std::unordered_map<std::size_t, int>& model,
                std::size_t bins) {
    ASSERT_EQ(table.size(), model.size());
    // A quarter of the slots stays empty, so that a look-up of an absent
    // bin ends.
    ASSERT_LE(table.size() * 4, table.capacity() * 3);
    for (std::size_t i = 0; i < bins; ++i) {
        Record* record = table.find(binAt(i));
        auto expected = model.find(i);
        if (expected == model.end()) {
            ASSERT_EQ(record, nullptr) << "bin " << i;
        } else {
            ASSERT_NE(record, nullptr) << "bin " << i;
            ASSERT_EQ(record->value, expected->second) << "bin " << i;
        }
    }
}

TEST(RecordTable, AgreesWithAMapThroughGrowthShrinkingAndEmptying) {
    constexpr std::size_t kBins = 600;
    Table table;
    std::unordered_map<std::size_t, int> model;
    std::mt19937 random(20261230u);
    std::uniform_int_distribution<std::size_t> any(0, kBins - 1);
    // Phases that grow the table, thin it out until it shrinks, and empty it.
    for (int phase = 0; phase < 6; ++phase) {
        const int insert_percent = phase % 3 == 0 ? 80 : phase % 3 == 1 ? 5 : 0;
        for (int step = 0; step < 1500; ++step) {
            const std::size_t i = any(random);
            const bool insert = static_cast<int>(random() % 100) < insert_percent;
            if (insert && !model.count(i)) {
                table.reserve(1);
                Record* record = table.insert(binAt(i));
                ASSERT_NE(record, nullptr) << "room was reserved";
                record->value = step;
                model[i] = step;
            } else if (!insert) {
                table.erase(binAt(i));
                model.erase(i);
            }
        }
        if (phase % 3 == 2) {
            for (std::size_t i = 0; i < kBins; ++i)
                table.erase(binAt(i));
            model.clear();
            EXPECT_EQ(table.capacity(), Table::kInlineSlots) << "an empty table gives its slots back";
        }
        table.reserve(0);
        EXPECT_TRUE(table.capacity() <= 4 * Table::kInlineSlots ||
                    table.size() * 16 >= table.capacity())
            << "a sparse table shrinks: " << table.size() << " in " << table.capacity();
        expectSame(table, model, kBins);
    }
}

// A table that grows one record at a time is at least 40 % full right after
// each growth, so that a large ledger keeps little of its memory idle.
TEST(RecordTable, GrowsToATableAtLeastFortyPercentFull) {
    Table table;
    int growths = 0;
    for (std::size_t i = 0; i < 5000; ++i) {
        const std::size_t before = table.capacity();
        table.reserve(1);
        ASSERT_NE(table.insert(binAt(i)), nullptr);
        if (table.capacity() != before) {
            ++growths;
            EXPECT_GE(table.size() * 10, table.capacity() * 4)
                << table.size() << " in " << table.capacity();
        }
    }
    EXPECT_GT(growths, 5);
}

TEST(RecordTable, InsertsUpToItsLoadBoundWithoutRoomAndNoFurther) {
    Table table;
    std::size_t inserted = 0;
    while (table.insert(binAt(inserted)))
        ++inserted;
    EXPECT_EQ(inserted, Table::kInlineSlots * 3 / 4);
    EXPECT_EQ(table.find(binAt(inserted)), nullptr) << "an absent bin at the load bound";
    EXPECT_EQ(table.find(nullptr), nullptr);
    table.erase(nullptr);
    EXPECT_EQ(table.size(), inserted) << "erasing no bin erases nothing";
}

TEST(RecordTable, AGrowthThatFailsLeavesTheTableAsItWas) {
    for (std::size_t start : {std::size_t{12}, std::size_t{48}}) {  // inline, then on the heap
        Table table;
        std::unordered_map<std::size_t, int> model;
        for (std::size_t i = 0; i < start; ++i) {
            table.reserve(1);
            table.insert(binAt(i))->value = static_cast<int>(i);
            model[i] = static_cast<int>(i);
        }
        for (long n = 1; n <= 3; ++n) {
            AllocHook::failNth(n);
            bool threw = false;
            try {
                table.reserve(table.capacity());  // must grow
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            AllocHook::disarm();
            if (n == 1) {
                EXPECT_TRUE(threw) << "the first allocation of a growth failed";
            }
            if (!threw)
                break;
            expectSame(table, model, 4 * start);
        }
    }
}

// Kilobytes of address space (under 4 GB, for a 32-bit build too) whose
// hash places them at the table's last slot, its last but one (of 4096), or
// its first, for every table of up to 4096 slots: the table homes a bin by
// the kilobyte it starts in, scaling the hash's high bits to its size. Only
// chooses the addresses; what is checked is the model's.
std::vector<std::uint64_t> kilobytesPlacedAt(std::uint64_t high_bits, std::size_t count) {
    std::vector<std::uint64_t> found;
    for (std::uint64_t kilobyte = 64; found.size() < count && kilobyte < (std::uint64_t{1} << 22);
         ++kilobyte)
        if (((kilobyte * 0x9E3779B97F4A7C15ull) >> 32 & 0xFFFFFFFFull) >> 20 == high_bits)
            found.push_back(kilobyte);
    return found;
}

// Fake bins: several in each of those kilobytes, so that runs start at the
// table's end, wrap to its start and meet the runs that start there; and
// one in each of many other kilobytes.
std::vector<const KsObjBin*> wrappingBins(std::mt19937& random) {
    std::vector<const KsObjBin*> bins;
    auto add = [&](std::uint64_t kilobyte, std::size_t offset) {
        bins.push_back(reinterpret_cast<const KsObjBin*>(
            static_cast<std::uintptr_t>(kilobyte * 1024 + offset)));
    };
    for (std::uint64_t high_bits : {0xFFFull, 0xFFEull, 0ull})
        for (std::uint64_t kilobyte : kilobytesPlacedAt(high_bits, 6))
            for (std::size_t offset : {0, 8, 520, 1016})
                add(kilobyte, offset);
    for (int i = 0; i < 700; ++i)
        add((std::uint64_t{1} << 12) + random() % (std::uint64_t{1} << 21), 16);
    return bins;
}

// Random inserts, look-ups and erasures, mostly of the bins that wrap, in
// phases that grow the table, thin it out (a reserve on a sparse table
// shrinks it), empty it back to the inline slots and fill it again: the
// table holds what a map keyed by address holds, every step.
TEST(RecordTable, AgreesWithAMapWhereProbeRunsWrapAndCluster) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const std::vector<const KsObjBin*> bins = wrappingBins(random);
        const std::size_t wrapping = bins.size() - 700;
        auto anyBin = [&] {
            return random() % 2 ? bins[random() % wrapping] : bins[random() % bins.size()];
        };
        Table table;
        std::map<const KsObjBin*, int> model;
        auto expectModel = [&](const char* when) {
            ASSERT_EQ(table.size(), model.size()) << when;
            for (const KsObjBin* bin : bins) {
                Record* record = table.find(bin);
                const auto expected = model.find(bin);
                if (expected == model.end()) {
                    ASSERT_EQ(record, nullptr) << when << ": " << bin;
                } else {
                    ASSERT_NE(record, nullptr) << when << ": " << bin;
                    ASSERT_EQ(record->value, expected->second) << when << ": " << bin;
                }
            }
            std::map<const KsObjBin*, int> visited;
            table.forEach([&](const KsObjBin* bin, const Record& record) {
                EXPECT_TRUE(visited.emplace(bin, record.value).second) << when << ": twice " << bin;
            });
            ASSERT_EQ(visited, model) << when;
        };
        int stamp = 0;
        // Each phase changes the table until it holds `target` records; a
        // phase that is not mixed only erases on its way down, so that the
        // table falls far below its shrinking point before a reserve.
        const struct Phase {
            std::size_t target;
            bool mixed;
        } kPhases[] = {{11, true}, {0, true},  {400, true}, {20, false}, {3, true},
                       {0, true},  {12, true}, {150, true}, {5, false},  {0, false}};
        for (const Phase& phase : kPhases) {
            const std::size_t target = phase.target;
            while (table.size() != target) {
                const bool grow =
                    table.size() < target ? random() % 4 != 0 : phase.mixed && random() % 4 == 0;
                // Mostly a listed bin to erase, sometimes one that may not be.
                const KsObjBin* bin = anyBin();
                if (!grow && !model.empty() && random() % 4 != 0) {
                    auto listed = model.begin();
                    std::advance(listed, static_cast<long>(random() % model.size()));
                    bin = listed->first;
                }
                switch (random() % 8) {
                case 0:  // an insert without a reserve, where the load bound allows one
                    if (grow && !model.count(bin)) {
                        Record* record = table.insert(bin);
                        if ((table.size() + (record ? 0 : 1)) * 4 <= table.capacity() * 3) {
                            ASSERT_NE(record, nullptr) << "room for " << table.size() + 1;
                        }
                        if (record)
                            model[bin] = record->value = ++stamp;
                    }
                    break;
                case 1: {  // a reserve of several, which may grow or thin the table
                    if (!phase.mixed)
                        break;
                    const std::size_t more = random() % 24;
                    const std::size_t capacity = table.capacity();
                    const std::size_t wanted = table.size() + more;
                    const bool fits =
                        wanted * 4 <= capacity * 3 &&
                        (capacity <= 4 * Table::kInlineSlots || wanted * 16 >= capacity);
                    const long allocations = AllocHook::count([&] { table.reserve(more); });
                    if (fits && AllocHook::reachesLibrary()) {
                        ASSERT_EQ(allocations, 0) << "a reserve that fits moves nothing";
                        ASSERT_EQ(table.capacity(), capacity);
                    }
                    break;
                }
                case 2:  // a look-up, whose record is changed in place
                    if (Record* record = table.find(bin)) {
                        ASSERT_TRUE(model.count(bin)) << bin;
                        model[bin] = record->value = ++stamp;
                    } else {
                        ASSERT_FALSE(model.count(bin)) << bin;
                    }
                    break;
                default:
                    if (grow && !model.count(bin)) {
                        table.reserve(1);
                        Record* record = table.insert(bin);
                        ASSERT_NE(record, nullptr) << "room was reserved for " << bin;
                        EXPECT_EQ(record->value, 0) << "a fresh record";
                        model[bin] = record->value = ++stamp;
                    } else if (!grow) {
                        table.erase(bin);
                        model.erase(bin);
                    }
                }
                ASSERT_EQ(table.size(), model.size());
                if (random() % 32 == 0)
                    expectModel("while changing");
            }
            expectModel("after a phase");
            if (target == 0) {
                EXPECT_EQ(table.capacity(), Table::kInlineSlots) << "emptied to the inline slots";
            }
            table.reserve(0);
            EXPECT_TRUE(table.capacity() <= 4 * Table::kInlineSlots ||
                        table.size() * 16 >= table.capacity())
                << "a reserve thins a sparse table: " << table.size() << " in " << table.capacity();
            expectModel("after a reserve");
        }
    }
}

}  // namespace
