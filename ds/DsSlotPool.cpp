// Fixed-size slots carved from a few large blocks, for the registry's documents.
#include "DsSlotPool.h"

#include <algorithm>
#include <new>

#include "DsLargeTable.h"

#if defined(__SANITIZE_ADDRESS__)
#define DS_SLOTS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DS_SLOTS_ASAN 1
#endif
#endif
#if defined(DS_SLOTS_ASAN)
#include <sanitizer/asan_interface.h>
#endif
#if defined(__has_include)
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define DS_SLOTS_MEMCHECK 1
#endif
#endif

namespace TALVOR {
namespace KELM {
namespace Ds {

namespace {

constexpr std::size_t kSmallestBlock = std::size_t(64) << 10;
// Blocks of this size get huge pages (adviseLargeTable()).
constexpr std::size_t kLargestBlock = std::size_t(32) << 20;

// Whether the build checks addresses (ASan): then a block's unused slots go
// first, so that a freed one is not handed out again at once. Under valgrind
// the order stays as in the release build, so that its profiles show that.
constexpr bool kFreshFirst =
#if defined(DS_SLOTS_ASAN)
    true;
#else
    false;
#endif

// Marks a slot unaddressable (free) or addressable again (handed out).
void markFree(void* slot, std::size_t size) noexcept {
#if defined(DS_SLOTS_ASAN)
    ASAN_POISON_MEMORY_REGION(slot, size);
#endif
#if defined(DS_SLOTS_MEMCHECK)
    VALGRIND_MAKE_MEM_NOACCESS(slot, size);
#endif
    (void)slot;
    (void)size;
}

void markInUse(void* slot, std::size_t size) noexcept {
#if defined(DS_SLOTS_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(slot, size);
#endif
#if defined(DS_SLOTS_MEMCHECK)
    VALGRIND_MAKE_MEM_UNDEFINED(slot, size);
#endif
    (void)slot;
    (void)size;
}

// Makes a free slot's link to the next readable and writable again; its
// bytes stay as last written.
void openLink(void* slot) noexcept {
#if defined(DS_SLOTS_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(slot, sizeof(void*));
#endif
#if defined(DS_SLOTS_MEMCHECK)
    VALGRIND_MAKE_MEM_DEFINED(slot, sizeof(void*));
#endif
    (void)slot;
}

}  // namespace

SlotPool::SlotPool(std::size_t slotSize) noexcept
    : slot_size_(std::max(sizeof(FreeSlot), (slotSize + kAlignment - 1) & ~(kAlignment - 1))) {}

SlotPool::~SlotPool() {
    trim();
}

void* SlotPool::allocate() {
    if (current_ < blocks_.size() && blocks_[current_].hasRoom())
        return take(blocks_[current_]);
    for (std::size_t index = 0; index < blocks_.size(); ++index) {
        if (blocks_[index].hasRoom()) {
            current_ = index;
            return take(blocks_[index]);
        }
    }
    return take(addBlock());
}

const char* SlotPool::next(const Block& block) const noexcept {
    if (block.free && !(kFreshFirst && block.used < block.slots))
        return reinterpret_cast<const char*>(block.free);
    return block.used < block.slots ? block.begin + block.used * slot_size_ : nullptr;
}

void SlotPool::prefetchNext() const noexcept {
    if (current_ >= blocks_.size())
        return;
    const char* const slot = next(blocks_[current_]);
    if (!slot)
        return;
    // Every cache line the slot touches; a prefetch never faults.
    constexpr std::size_t kLine = 64;
    for (std::size_t offset = 0; offset < slot_size_ + kLine - 1; offset += kLine)
        prefetchForWrite(slot + offset);
}

void* SlotPool::take(Block& block) noexcept {
    void* const slot = const_cast<char*>(next(block));
    if (slot == block.free) {
        openLink(slot);
        block.free = block.free->next;
    } else {
        ++block.used;
    }
    markInUse(slot, slot_size_);
    ++block.live;
    ++in_use_;
    return slot;
}

SlotPool::Block& SlotPool::addBlock() {
    std::size_t held = 0;
    for (const Block& block : blocks_)
        held += block.slots * slot_size_;
    // Geometric: as large as what is held, so that few blocks hold many
    // slots, and a block is never less than one slot.
    const std::size_t bytes =
        std::max(slot_size_, std::min(kLargestBlock, std::max(kSmallestBlock, held)));
    blocks_.reserve(blocks_.size() + 1);  // the insert below cannot throw then
    char* memory = static_cast<char*>(::operator new(bytes));
    adviseLargeTable(memory, bytes);
    Block block;
    block.begin = memory;
    block.slots = bytes / slot_size_;
    markFree(memory, block.slots * slot_size_);
    current_ = firstAbove(memory);
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(current_), block);
    return blocks_[current_];
}

std::size_t SlotPool::firstAbove(const char* address) const noexcept {
    const auto after = std::upper_bound(
        blocks_.begin(), blocks_.end(), address,
        [](const char* target, const Block& block) { return target < block.begin; });
    return static_cast<std::size_t>(after - blocks_.begin());
}

std::size_t SlotPool::blockOf(const void* slot) const noexcept {
    const char* address = static_cast<const char*>(slot);
    const std::size_t after = firstAbove(address);
    if (after == 0)
        return blocks_.size();
    const std::size_t index = after - 1;
    const Block& block = blocks_[index];
    return address < block.begin + block.slots * slot_size_ ? index : blocks_.size();
}

void SlotPool::release(void* slot) noexcept {
    if (!slot)
        return;
    const std::size_t index = blockOf(slot);
    if (index == blocks_.size())
        return;  // not one of ours: nothing to give back
    Block& block = blocks_[index];
    FreeSlot* freed = static_cast<FreeSlot*>(slot);
    freed->next = block.free;
    block.free = freed;
    markFree(slot, slot_size_);
    --block.live;
    --in_use_;
    current_ = index;  // its slot is the next handed out, while still cached
    if (block.live != 0)
        return;
    // One empty block stays as the spare; a second goes.
    for (std::size_t other = 0; other < blocks_.size(); ++other) {
        if (other != index && blocks_[other].live == 0) {
            freeBlock(index);
            return;
        }
    }
}

void SlotPool::trim() noexcept {
    for (std::size_t index = blocks_.size(); index-- > 0;) {
        if (blocks_[index].live == 0)
            freeBlock(index);
    }
}

void SlotPool::freeBlock(std::size_t index) noexcept {
    Block& block = blocks_[index];
    markInUse(block.begin, block.slots * slot_size_);
    ::operator delete(block.begin);
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(index));
    if (current_ >= blocks_.size() || current_ > index)
        current_ = current_ > 0 ? current_ - 1 : 0;
    if (blocks_.empty())
        decltype(blocks_)().swap(blocks_);
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
