// The registry's list of documents, their positions and their index by name.
#include "DsRegistry.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "DocumentSystem.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

namespace {

// Grows a vector geometrically so that one more element fits.
template <class T>
void makeRoomForOne(std::vector<T>& items) {
    if (items.size() == items.capacity())
        items.reserve(std::max<std::size_t>(16, 2 * items.capacity()));
}

// Gives back most of a vector's storage once it holds under a quarter of
// it; keeps it when the smaller copy cannot be made.
template <class T>
void giveBackUnused(std::vector<T>& items) noexcept {
    if (items.capacity() <= 64 || items.size() * 4 >= items.capacity())
        return;
    try {
        std::vector<T> smaller;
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

}  // namespace

void Registry::prepare() {
    makeRoomForOne(slots_);
    makeRoomForOne(sequences_);
    makeRoomForOne(tree_);
    names_.reserveOne();
}

void Registry::list(Document* doc) noexcept {
    const std::uint64_t sequence = ++last_sequence_;
    const std::size_t slot = slots_.size();
    slots_.push_back(doc);
    sequences_.push_back(sequence);
    // The new tree entry covers the slots (slot + 1 - lowestBit(slot + 1), slot].
    const std::size_t position = slot + 1;
    tree_.push_back(1 + prefix(slot) - prefix(position - lowestBit(position)));
    names_.insert(NameIndex::keyOf(doc->name()), doc->name(), doc, sequence);
    ++live_;
}

std::size_t Registry::slotOf(std::uint64_t sequence) const noexcept {
    // A listing's slot is at most its distance from the first slot's: the
    // sequences between them were listed in order, some compacted away.
    if (sequences_.empty() || sequence < sequences_.front())
        return slots_.size();
    const std::uint64_t distance = sequence - sequences_.front();
    const auto end = distance < sequences_.size()
                         ? sequences_.begin() + static_cast<std::ptrdiff_t>(distance) + 1
                         : sequences_.end();
    const auto found = std::lower_bound(sequences_.begin(), end, sequence);
    return found != end && *found == sequence ? static_cast<std::size_t>(found - sequences_.begin())
                                              : slots_.size();
}

void Registry::unlist(const Document* doc) noexcept {
    const std::uint64_t sequence = names_.erase(NameIndex::keyOf(doc->name()), doc);
    if (sequence == 0)
        return;
    const std::size_t slot = slotOf(sequence);
    slots_[slot] = nullptr;
    addToTree(slot, static_cast<std::uint32_t>(-1));
    --live_;
    if (cursor_valid_) {
        if (slot == cursor_slot_)
            cursor_valid_ = false;
        else if (slot < cursor_slot_)
            --cursor_index_;
    }
    // Unlisted slots are dropped once they outnumber the listed ones: each
    // compaction is paid for by as many unlistings.
    if (slots_.size() >= 32 && live_ * 2 < slots_.size())
        compact();
    names_.shrinkToFit();
}

Document* Registry::find(const char* name) const noexcept {
    if (!name)
        return nullptr;
    return names_.find(NameIndex::keyOf(name));
}

bool Registry::cutTaken(const char* name, std::size_t cut, const Document* renamed) const noexcept {
    for (const Document* doc : slots_) {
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
    return slot < slots_.size() && slots_[slot] == doc;
}

Document* Registry::at(std::size_t index) const noexcept {
    if (live_ == slots_.size())
        return slots_[index];
    const std::size_t slot = slotAt(index);
    cursor_valid_ = true;
    cursor_index_ = index;
    cursor_slot_ = slot;
    return slots_[slot];
}

std::size_t Registry::slotAt(std::size_t index) const noexcept {
    if (cursor_valid_) {
        if (index == cursor_index_)
            return cursor_slot_;
        if (index == cursor_index_ + 1) {
            std::size_t slot = cursor_slot_ + 1;
            while (!slots_[slot])
                ++slot;
            return slot;
        }
        if (index + 1 == cursor_index_) {
            std::size_t slot = cursor_slot_ - 1;
            while (!slots_[slot])
                --slot;
            return slot;
        }
    }
    // The smallest position whose prefix count is index + 1.
    std::size_t position = 0;
    std::uint32_t remaining = static_cast<std::uint32_t>(index) + 1;
    std::size_t step = 1;
    while (step * 2 <= tree_.size())
        step *= 2;
    for (; step > 0; step /= 2) {
        if (position + step <= tree_.size() && tree_[position + step - 1] < remaining) {
            position += step;
            remaining -= tree_[position - 1];
        }
    }
    return position;
}

std::vector<Registry::Named> Registry::snapshot() const {
    std::vector<Named> listed;
    listed.reserve(live_);
    for (std::size_t slot = 0; slot < slots_.size(); ++slot)
        if (slots_[slot])
            listed.push_back(Named{slots_[slot], sequences_[slot]});
    return listed;
}

void Registry::shrink() noexcept {
    if (live_ != 0)
        return;
    std::vector<Document*>().swap(slots_);
    std::vector<std::uint64_t>().swap(sequences_);
    std::vector<std::uint32_t>().swap(tree_);
    names_.release();
    cursor_valid_ = false;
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
    // The index had this entry a moment ago, so there is room for it.
    const std::size_t slot = slotOf(relinking_sequence_);
    names_.insert(NameIndex::keyOf(doc->name()), doc->name(), slots_[slot], relinking_sequence_);
}

void Registry::compact() noexcept {
    std::size_t next = 0;
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
        if (!slots_[slot])
            continue;
        slots_[next] = slots_[slot];
        sequences_[next] = sequences_[slot];
        ++next;
    }
    slots_.resize(next);
    sequences_.resize(next);
    giveBackUnused(slots_);
    giveBackUnused(sequences_);
    // Rebuilt in linear time: every slot counts 1, then each entry adds
    // itself to its parent.
    tree_.assign(next, 1);
    giveBackUnused(tree_);
    for (std::size_t position = 1; position <= next; ++position) {
        std::size_t parent = position + lowestBit(position);
        if (parent <= next)
            tree_[parent - 1] += tree_[position - 1];
    }
    cursor_valid_ = false;
}

// Unsigned arithmetic wraps, so a delta of -1 converted subtracts one.
void Registry::addToTree(std::size_t slot, std::uint32_t delta) noexcept {
    for (std::size_t position = slot + 1; position <= tree_.size(); position += lowestBit(position))
        tree_[position - 1] += delta;
}

std::uint32_t Registry::prefix(std::size_t slots) const noexcept {
    std::uint32_t sum = 0;
    for (std::size_t position = slots; position > 0; position -= lowestBit(position))
        sum += tree_[position - 1];
    return sum;
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
