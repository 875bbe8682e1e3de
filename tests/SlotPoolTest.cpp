// The slots the registry's documents live in: distinct, reused before a new
// block, blocks given back with one spare, and a block that cannot be made.
#include <cstdint>
#include <cstring>
#include <new>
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

}  // namespace
