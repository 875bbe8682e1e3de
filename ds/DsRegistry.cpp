// The registry's list of documents, their positions and their index by name.
#include "DsRegistry.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "DocumentSystem.h"

#if defined(__GLIBCXX__)
// libstdc++ emits its vector's fill-assign out of line, exported as a weak
// symbol, only where the optimiser declines to inline it; the Linux ABI
// baseline records it, so it is instantiated here whatever the optimiser
// decides about the tree's rebuild.
template void std::vector<long>::_M_fill_assign(std::size_t, const long&);
#endif

namespace TALVOR {
namespace KELM {
namespace Ds {

namespace {

// Grows a vector geometrically so that one more element fits.
template <class T, class Allocator>
void makeRoomForOne(std::vector<T, Allocator>& items) {
    if (items.size() == items.capacity())
        items.reserve(std::max<std::size_t>(16, 2 * items.capacity()));
}

// Gives back most of a vector's storage once it holds under a quarter of
// it; keeps it when the smaller copy cannot be made.
template <class T, class Allocator>
void giveBackUnused(std::vector<T, Allocator>& items) noexcept {
    if (items.capacity() <= 64 || items.size() * 4 >= items.capacity())
        return;
    try {
        std::vector<T, Allocator> smaller;
        smaller.reserve(std::max<std::size_t>(16, 2 * items.size()));
        smaller.assign(items.begin(), items.end());
        items.swap(smaller);
    } catch (const std::bad_alloc&) {
        // The larger storage stays.
    }
}

std::size_t lowestBit(std::size_t i) {
    return i & (~i + 1);
}

// Slots a tree entry counts: the tree stays small enough to stay in the
// cache, and finding a position scans at most this many slots.
constexpr std::size_t kBlock = 64;

// No position reached yet.
constexpr std::size_t kNoCursor = ~std::size_t(0);

}  // namespace

void Registry::prepare() {
    makeRoomForOne(slots_);
    makeRoomForOne(tree_);
    names_.reserveOne();
}

void Registry::list(Document* doc) noexcept {
    list(doc, NameIndex::keyOf(doc->name()));
}

void Registry::list(Document* doc, const NameIndex::Key& key) noexcept {
    const std::uint64_t sequence = ++last_sequence_;
    const std::size_t slot = slots_.size();
    slots_.push_back(Slot{doc, sequence});
    const std::size_t block = slot / kBlock;
    if (block == tree_.size()) {
        // The new tree entry covers the blocks (block + 1 - lowestBit(block + 1), block].
        const std::size_t position = block + 1;
        tree_.push_back(1 + prefix(block) - prefix(position - lowestBit(position)));
    } else {
        addToTree(block, 1);
    }
    names_.insert(key, doc->name(), doc, sequence);
    ++live_;
}

std::size_t Registry::slotOf(std::uint64_t sequence) const noexcept {
    // The sequences ascend nearly evenly (listings come in order; deletions
    // leave gaps), so interpolating finds a slot in a probe or two where a
    // bisection of a large list would miss the cache at every step; after a
    // few probes the bisection takes over, so that uneven gaps cost at
    // most a logarithm.
    if (slots_.empty())
        return slots_.size();
    std::size_t low = 0;
    std::size_t high = slots_.size() - 1;
    for (int probe = 0; probe < 4 && low < high; ++probe) {
        const std::uint64_t first = slots_[low].sequence;
        const std::uint64_t last = slots_[high].sequence;
        if (sequence < first || sequence > last)
            return slots_.size();
        const std::size_t guess =
            low + static_cast<std::size_t>(static_cast<double>(sequence - first) /
                                           static_cast<double>(last - first) *
                                           static_cast<double>(high - low));
        if (slots_[guess].sequence == sequence)
            return guess;
        if (slots_[guess].sequence < sequence)
            low = guess + 1;
        else
            high = guess - 1;
    }
    if (low > high)
        return slots_.size();
    const auto begin = slots_.begin() + static_cast<std::ptrdiff_t>(low);
    const auto end = slots_.begin() + static_cast<std::ptrdiff_t>(high + 1);
    const auto found = std::lower_bound(
        begin, end, sequence,
        [](const Slot& slot, std::uint64_t wanted) { return slot.sequence < wanted; });
    return found != end && found->sequence == sequence
               ? static_cast<std::size_t>(found - slots_.begin())
               : slots_.size();
}

void Registry::unlist(const Document* doc) noexcept {
    const std::uint64_t sequence = names_.erase(NameIndex::keyOf(doc->name()), doc);
    if (sequence == 0)
        return;
    const std::size_t slot = slotOf(sequence);
    slots_[slot].document = nullptr;
    addToTree(slot / kBlock, -1);
    --live_;
    if (cursor_index_ != kNoCursor) {
        if (slot == cursor_slot_)
            cursor_index_ = kNoCursor;
        else if (slot < cursor_slot_)
            --cursor_index_;
    }
    // Unlisted slots are dropped once they outnumber the listed ones: each
    // compaction is paid for by as many unlistings.
    if (slots_.size() >= 32 && live_ * 2 < slots_.size())
        compact();
    names_.shrinkToFit();
}

bool Registry::cutTaken(const char* name, std::size_t cut, const Document* renamed) const noexcept {
    for (const Slot& slot : slots_) {
        const Document* doc = slot.document;
        if (!doc || doc == renamed)
            continue;
        const char* other = doc->name();
        if (std::strlen(other) >= cut && std::memcmp(other, name, cut) == 0)
            return true;
    }
    return false;
}

bool Registry::listedAs(const Document* doc, std::uint64_t sequence) const noexcept {
    const std::size_t slot = slotOf(sequence);
    return slot < slots_.size() && slots_[slot].document == doc;
}

Document* Registry::at(std::size_t index) const noexcept {
    if (live_ == slots_.size())
        return slots_[index].document;
    std::size_t slot;
    if (index == cursor_index_ + 1 && cursor_index_ != kNoCursor) {
        // The next step of a walk: the next listed slot.
        slot = cursor_slot_ + 1;
        while (!slots_[slot].document)
            ++slot;
    } else {
        slot = slotAt(index);
    }
    cursor_index_ = index;
    cursor_slot_ = slot;
    return slots_[slot].document;
}

std::size_t Registry::slotAt(std::size_t index) const noexcept {
    if (index == cursor_index_)
        return cursor_slot_;
    if (index + 1 == cursor_index_) {
        std::size_t slot = cursor_slot_ - 1;
        while (!slots_[slot].document)
            --slot;
        return slot;
    }
    // The smallest block whose prefix count is index + 1, then the slot
    // within it.
    std::size_t block = 0;
    long remaining = static_cast<long>(index) + 1;
    std::size_t step = 1;
    while (step * 2 <= tree_.size())
        step *= 2;
    for (; step > 0; step /= 2) {
        if (block + step <= tree_.size() && tree_[block + step - 1] < remaining) {
            block += step;
            remaining -= tree_[block - 1];
        }
    }
    std::size_t slot = block * kBlock;
    for (;; ++slot) {
        if (slots_[slot].document && --remaining == 0)
            return slot;
    }
}

std::vector<Registry::Named> Registry::snapshot() const {
    std::vector<Named> listed;
    listed.reserve(live_);
    for (std::size_t slot = 0; slot < slots_.size(); ++slot)
        if (slots_[slot].document)
            listed.push_back(Named{slots_[slot].document, slots_[slot].sequence});
    return listed;
}

void Registry::shrink() noexcept {
    if (live_ != 0)
        return;
    decltype(slots_)().swap(slots_);
    std::vector<long>().swap(tree_);
    names_.release();
    cursor_index_ = kNoCursor;
}

void Registry::unlinkName(const Document* doc) noexcept {
    relinking_ = nullptr;
    const std::uint64_t sequence = names_.erase(NameIndex::keyOf(doc->name()), doc);
    if (sequence == 0)
        return;
    relinking_ = doc;
    relinking_sequence_ = sequence;
}

void Registry::relinkName(const Document* doc) noexcept {
    if (!relinking_ || relinking_ != doc)
        return;
    relinking_ = nullptr;
    // The index had this entry a moment ago, so there is room for it. The
    // document is the one list() was given, which is not const: casting
    // spares a search of the list for its slot.
    names_.insert(NameIndex::keyOf(doc->name()), doc->name(), const_cast<Document*>(doc),
                  relinking_sequence_);
}

void Registry::compact() noexcept {
    std::size_t next = 0;
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
        if (!slots_[slot].document)
            continue;
        slots_[next++] = slots_[slot];
    }
    slots_.resize(next);
    giveBackUnused(slots_);
    // Rebuilt in linear time: every block counts its slots, all listed
    // now, then each entry adds itself to its parent.
    const std::size_t blocks = (next + kBlock - 1) / kBlock;
    tree_.assign(blocks, static_cast<long>(kBlock));
    if (next % kBlock != 0)
        tree_.back() = static_cast<long>(next % kBlock);
    giveBackUnused(tree_);
    for (std::size_t position = 1; position <= blocks; ++position) {
        std::size_t parent = position + lowestBit(position);
        if (parent <= blocks)
            tree_[parent - 1] += tree_[position - 1];
    }
    cursor_index_ = kNoCursor;
}

void Registry::addToTree(std::size_t block, long delta) noexcept {
    for (std::size_t position = block + 1; position <= tree_.size();
         position += lowestBit(position))
        tree_[position - 1] += delta;
}

long Registry::prefix(std::size_t blocks) const noexcept {
    long sum = 0;
    for (std::size_t position = blocks; position > 0; position -= lowestBit(position))
        sum += tree_[position - 1];
    return sum;
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
