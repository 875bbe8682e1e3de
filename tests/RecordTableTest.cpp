// The ledger's table of records by bin address: against a plain map through
// growth, shrinking and emptying, its load bound, and a growth that fails.
#include <cstdint>
#include <new>
#include <random>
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

}  // namespace
