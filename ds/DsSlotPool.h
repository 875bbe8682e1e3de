// Fixed-size slots carved from a few large blocks, for the registry's documents.
#pragma once

#include <cstddef>
#include <vector>

namespace TALVOR {
namespace KELM {
namespace Ds {

/// Hands out slots of one size from blocks that grow geometrically, so that
/// a million documents sit side by side in a few dozen blocks (the large
/// ones offered huge pages, see adviseLargeTable()) rather than scattered
/// among the object manager's records, and each costs its slot alone. A
/// freed slot is handed out again before its block's unused ones, so that
/// a create after a delete writes memory still in the cache. Free slots are
/// marked unaddressable for ASan and valgrind, and an ASan build hands out
/// a block's unused slots first, so that a use after free is still caught.
///
/// A block is given back once its last slot is freed; one empty block stays
/// as a spare, so that a create and a delete at a block's edge do not map
/// and unmap it each time, until trim(). The destructor gives back only the
/// empty blocks: a slot still in use stays valid for the rest of the process.
class SlotPool {
public:
    /// The alignment of every slot.
    static constexpr std::size_t kAlignment = 8;

    /// Slots of `slotSize` bytes (rounded up to a multiple of kAlignment).
    explicit SlotPool(std::size_t slotSize) noexcept;
    ~SlotPool();
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    /// A slot of uninitialised memory; throws std::bad_alloc when a new
    /// block is needed and cannot be allocated.
    void* allocate();
    /// Asks for the slot allocate() would hand out next to be brought into
    /// the cache, where the block keeps one ready; a hint only.
    void prefetchNext() const noexcept;
    /// Gives back a slot from allocate(); null is ignored.
    void release(void* slot) noexcept;
    /// Gives back the spare empty block.
    void trim() noexcept;

    std::size_t slotSize() const noexcept { return slot_size_; }
    /// Slots handed out and not released.
    std::size_t inUse() const noexcept { return in_use_; }
    /// Blocks held, the spare included.
    std::size_t blocks() const noexcept { return blocks_.size(); }

private:
    struct FreeSlot {
        FreeSlot* next;
    };
    struct Block {
        char* begin;
        std::size_t slots;      // how many fit
        std::size_t used = 0;   // slots handed out from the start, ever
        std::size_t live = 0;   // slots handed out and not released
        FreeSlot* free = nullptr;
        bool hasRoom() const noexcept { return free || used < slots; }
    };

    // The slot take() would hand out of `block`, or null when it is full.
    const char* next(const Block& block) const noexcept;
    void* take(Block& block) noexcept;
    Block& addBlock();
    void freeBlock(std::size_t index) noexcept;
    // The index of the first block that begins above `address`.
    std::size_t firstAbove(const char* address) const noexcept;
    // The block holding `slot`, by address; blocks_.size() when none does.
    std::size_t blockOf(const void* slot) const noexcept;

    std::size_t slot_size_;
    std::vector<Block> blocks_;  // ordered by address
    std::size_t current_ = 0;    // the block tried first
    std::size_t in_use_ = 0;
};

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
