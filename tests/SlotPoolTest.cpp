// The slots the registry's documents live in: distinct, reused before a new
// block, blocks given back with one spare, and a block that cannot be made;
// random takes and gives back against a model of the slots handed out.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AllocHook.h"
#include "DsSlotPool.h"

namespace {

namespace ds = TALVOR::KELM::Ds;

// Enough slots of this size for several blocks.
constexpr std::size_t kSlotSize = 100;
constexpr std::size_t kMany = 3000;

void fill(void* slot, std::size_t size, std::size_t mark) {
    std::memset(slot, static_cast<int>(mark & 0xFF), size);
}

bool holds(const void* slot, std::size_t size, std::size_t mark) {
    const unsigned char* bytes = static_cast<const unsigned char*>(slot);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != (mark & 0xFF))
            return false;
    return true;
}

class SlotPoolTest : public ::testing::Test {
protected:
    // Hands out `count` slots, each filled with its own mark.
    void take(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            void* slot = pool.allocate();
            fill(slot, pool.slotSize(), slots.size());
            slots.push_back(slot);
        }
    }
    // Leaves one block, full: the slot that opened a second goes back, and
    // the emptied second block with it, so that the next slot needs a new one.
    void fillOneBlock() {
        while (pool.blocks() < 2)
            take(1);
        pool.release(slots.back());
        slots.pop_back();
        pool.trim();
    }
    void releaseAll() {
        for (void* slot : slots)
            pool.release(slot);
        slots.clear();
    }
    void expectMarks() {
        for (std::size_t i = 0; i < slots.size(); ++i)
            ASSERT_TRUE(holds(slots[i], pool.slotSize(), i)) << "slot " << i;
    }

    ds::SlotPool pool{kSlotSize};
    std::vector<void*> slots;
};

TEST_F(SlotPoolTest, SlotsAreAlignedAndNoneOverlapsAnother) {
    EXPECT_GE(pool.slotSize(), kSlotSize);
    EXPECT_EQ(pool.slotSize() % ds::SlotPool::kAlignment, 0u);
    take(kMany);
    EXPECT_GT(pool.blocks(), 1u);
    EXPECT_EQ(pool.inUse(), kMany);
    for (void* slot : slots)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slot) % ds::SlotPool::kAlignment, 0u);
    expectMarks();
    // Every other slot freed and handed out again: the others keep their bytes.
    for (std::size_t i = 0; i < slots.size(); i += 2)
        pool.release(slots[i]);
    for (std::size_t i = 0; i < slots.size(); i += 2) {
        slots[i] = pool.allocate();
        fill(slots[i], pool.slotSize(), i);
    }
    expectMarks();
    EXPECT_EQ(pool.inUse(), kMany);
    releaseAll();
}

TEST_F(SlotPoolTest, FreedSlotsAreHandedOutAgainBeforeANewBlockIsMade) {
    fillOneBlock();
    ASSERT_EQ(pool.blocks(), 1u);
    std::vector<std::size_t> freed;
    for (std::size_t i = 0; i < slots.size(); i += 2) {
        pool.release(slots[i]);
        freed.push_back(i);
    }
    for (std::size_t i : freed) {
        slots[i] = pool.allocate();
        fill(slots[i], pool.slotSize(), i);
    }
    EXPECT_EQ(pool.blocks(), 1u);
    EXPECT_EQ(pool.inUse(), slots.size());
    expectMarks();
    releaseAll();
}

TEST_F(SlotPoolTest, GivesBlocksBackKeepingOneSpareUntilTrimmed) {
    take(kMany);
    releaseAll();
    EXPECT_EQ(pool.inUse(), 0u);
    EXPECT_EQ(pool.blocks(), 1u);
    pool.trim();
    EXPECT_EQ(pool.blocks(), 0u);
    take(10);  // usable again
    EXPECT_EQ(pool.blocks(), 1u);
    pool.trim();  // keeps a block in use
    EXPECT_EQ(pool.blocks(), 1u);
    expectMarks();
    releaseAll();
}

TEST_F(SlotPoolTest, ACreateAndDeleteAtABlocksEdgeAllocateNothing) {
    if (!AllocHook::reachesLibrary())
        GTEST_SKIP() << "allocations do not come through the test program";
    while (pool.blocks() < 2)
        take(1);  // the last slot opened the second block
    const long allocations = AllocHook::count([&] {
        for (int i = 0; i < 100; ++i) {
            pool.release(slots.back());
            slots.back() = pool.allocate();
        }
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(pool.blocks(), 2u);
    releaseAll();
}

TEST_F(SlotPoolTest, IgnoresWhatItDidNotHandOut) {
    take(3);
    int elsewhere = 0;
    pool.release(nullptr);
    pool.release(&elsewhere);
    EXPECT_EQ(pool.inUse(), 3u);
    expectMarks();
    releaseAll();
}

// Slots larger than the smallest block: the first two blocks hold one each,
// and the address just past it is the block's end, which is no slot.
TEST(SlotPool, IgnoresTheAddressJustPastABlocksLastSlot) {
    ds::SlotPool pool(std::size_t(1) << 17);
    std::vector<char*> slots;
    for (int i = 0; i < 2; ++i)
        slots.push_back(static_cast<char*>(pool.allocate()));
    ASSERT_EQ(pool.blocks(), 2u) << "one slot a block";
    for (char* slot : slots)
        pool.release(slot + pool.slotSize());
    EXPECT_EQ(pool.inUse(), 2u);
    for (char* slot : slots)
        pool.release(slot);
    EXPECT_EQ(pool.inUse(), 0u);
}

// Blocks grow with what the pool holds: megabytes of slots take a handful
// of blocks, not one for every few hundred slots.
TEST_F(SlotPoolTest, BlocksGrowWithWhatThePoolHolds) {
    take(20000);  // 2 MB of slots
    EXPECT_LE(pool.blocks(), 10u);
    expectMarks();
    releaseAll();
}

TEST_F(SlotPoolTest, ABlockThatCannotBeMadeThrowsAndChangesNothing) {
    if (!AllocHook::reachesLibrary())
        GTEST_SKIP() << "allocations do not come through the test program";
    fillOneBlock();
    ASSERT_EQ(pool.blocks(), 1u);
    for (long n = 1;; ++n) {
        AllocHook::failNth(n);
        void* slot = nullptr;
        try {
            slot = pool.allocate();
        } catch (const std::bad_alloc&) {
        }
        AllocHook::disarm();
        if (slot) {
            EXPECT_GT(n, 1) << "making the block is an allocation";
            EXPECT_EQ(pool.blocks(), 2u);
            pool.release(slot);
            break;
        }
        EXPECT_EQ(pool.blocks(), 1u);
        EXPECT_EQ(pool.inUse(), slots.size());
        expectMarks();
    }
    releaseAll();
}

// Random takes and gives back, in phases that fill several blocks, empty
// them and fill them again, for slots that divide a block unevenly, slots
// larger than the smallest block, and the smallest slot: against a model of the slots handed out,
// no slot overlaps another or loses its bytes, the count agrees, a block is
// added only when no slot given back is waiting, and an emptied pool keeps
// its one spare block until trimmed.
struct RandomPoolCase {
    std::size_t slot_size;
    std::vector<std::size_t> targets;  // slots handed out at each phase's end
};

class SlotPoolRandom : public ::testing::TestWithParam<RandomPoolCase> {};

TEST_P(SlotPoolRandom, AgreesWithAModelOfTheSlotsHandedOut) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        ds::SlotPool pool(GetParam().slot_size);
        const std::size_t size = pool.slotSize();
        std::map<const char*, unsigned char> live;  // by address: the mark it was filled with
        std::vector<const char*> handed_out;        // the same, to pick one at random
        // Slots given back since the pool last grew, less those taken since:
        // at least that many are free in the blocks held.
        std::size_t surely_free = 0;
        unsigned char next_mark = 0;
        auto takeOne = [&] {
            const std::size_t blocks = pool.blocks();
            if (random() % 4 == 0)
                pool.prefetchNext();
            char* slot = static_cast<char*>(pool.allocate());
            ASSERT_NE(slot, nullptr);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(slot) % ds::SlotPool::kAlignment, 0u);
            if (surely_free > 0) {
                ASSERT_EQ(pool.blocks(), blocks) << "a new block while a freed slot waits";
                --surely_free;
            } else if (pool.blocks() != blocks) {
                ASSERT_EQ(pool.blocks(), blocks + 1);
            }
            const auto after = live.lower_bound(slot);
            ASSERT_TRUE(after == live.end() || slot + size <= after->first)
                << "overlaps the slot after it";
            ASSERT_TRUE(after == live.begin() || std::prev(after)->first + size <= slot)
                << "overlaps the slot before it";
            const unsigned char mark = ++next_mark;
            std::memset(slot, mark, size);
            live[slot] = mark;
            handed_out.push_back(slot);
        };
        auto giveBackOne = [&] {
            const std::size_t pick = random() % handed_out.size();
            const auto it = live.find(handed_out[pick]);
            handed_out[pick] = handed_out.back();
            handed_out.pop_back();
            ASSERT_TRUE(holds(it->first, size, it->second)) << "a slot lost its bytes";
            const std::size_t blocks = pool.blocks();
            pool.release(const_cast<char*>(it->first));
            live.erase(it);
            ASSERT_LE(pool.blocks(), blocks);
            if (pool.blocks() < blocks)
                surely_free = 0;  // the block went with its free slots
            else
                ++surely_free;
        };
        for (const std::size_t target : GetParam().targets) {
            while (live.size() != target) {
                const bool grow =
                    live.empty() || (live.size() < target ? random() % 4 != 0 : random() % 4 == 0);
                if (grow) {
                    takeOne();
                } else {
                    giveBackOne();
                }
                if (random() % 256 == 0) {
                    // Gives back the spare, if any, and nothing in use.
                    const std::size_t blocks = pool.blocks();
                    pool.trim();
                    ASSERT_LE(pool.blocks(), blocks);
                    ASSERT_GE(pool.blocks() + 1, blocks) << "one spare at most";
                    if (pool.blocks() < blocks) {
                        surely_free = 0;
                        for (const auto& slot : live)
                            ASSERT_TRUE(holds(slot.first, size, slot.second)) << "trimmed in use";
                    }
                }
                if (HasFatalFailure())
                    return;
                ASSERT_EQ(pool.inUse(), live.size());
            }
            for (const auto& slot : live)
                ASSERT_TRUE(holds(slot.first, size, slot.second)) << "a slot lost its bytes";
            if (target == 0) {
                EXPECT_EQ(pool.blocks(), 1u) << "an emptied pool keeps one spare block";
                if (random() % 2) {
                    pool.trim();
                    EXPECT_EQ(pool.blocks(), 0u);
                    surely_free = 0;
                }
            } else {
                EXPECT_GE(pool.blocks(), 1u);
            }
        }
        while (!live.empty())
            giveBackOne();
        pool.trim();
        EXPECT_EQ(pool.blocks(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SlotSizes, SlotPoolRandom,
    ::testing::Values(RandomPoolCase{kSlotSize, {1500, 0, 700, 3000, 10, 2000, 0, 5}},
                      RandomPoolCase{1000, {300, 0, 150, 1}},     // blocks of 65 slots
                      RandomPoolCase{70000, {6, 0, 4, 1, 0, 3}},  // one or two a block
                      RandomPoolCase{1, {9000, 0, 500}}),         // the smallest slot
    [](const ::testing::TestParamInfo<RandomPoolCase>& info) {
        return "Slot" + std::to_string(info.param.slot_size);
    });

}  // namespace
