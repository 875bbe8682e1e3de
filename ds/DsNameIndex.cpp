// The registry's index of listed documents by name, compared ignoring ASCII letter case.
#include "DsNameIndex.h"

#include <cstring>
#include <new>
#include <utility>

#include "DsTableSize.h"
#include "DsWordHash.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

namespace {

// The table grows to its next size when it would pass three quarters full
// (linear probing stays short below that) and shrinks when it falls under
// an eighth, down to the smallest size.
constexpr std::size_t kSmallest = TableSize::kSmallest;

bool overFull(std::size_t entries, std::size_t capacity) {
    return entries * 4 > capacity * 3;
}

// A probe reads a window of tags at once; the first kGroup - 1 are
// repeated past the end.
constexpr std::size_t kGroup = TagWindow::kWindow;
static_assert(kSmallest >= kGroup, "the repeated tags fit in the smallest table");

using TagWindow::before;
using TagWindow::firstSlot;
using TagWindow::scan;

// Whether the first `length` bytes of two texts are equal ignoring case,
// compared a word at a time.
bool sameFoldedBytes(const char* a, const char* b, std::size_t length) noexcept {
    std::size_t offset = 0;
    for (; offset + 8 <= length; offset += 8) {
        if (WordHash::foldedWord(WordHash::loadWord(a + offset)) !=
            WordHash::foldedWord(WordHash::loadWord(b + offset)))
            return false;
    }
    const std::size_t rest = length - offset;
    return rest == 0 || WordHash::foldedWord(WordHash::loadTail(a, length, rest)) ==
                            WordHash::foldedWord(WordHash::loadTail(b, length, rest));
}

// Whether two names of `length` bytes stored folded, each word padded with
// zeros past the name, are equal: a word at a time, up to the name's last.
bool sameFoldedWords(const char* a, const char* b, std::size_t length) noexcept {
    for (std::size_t offset = 0; offset < length; offset += 8)
        if (WordHash::loadWord(a + offset) != WordHash::loadWord(b + offset))
            return false;
    return true;
}

}  // namespace

bool NameIndex::bears(const Entry& entry, std::uint32_t hash_high, std::size_t length,
                      const char* bytes) noexcept {
    if (entry.hash_high != hash_high || entry.length != length)
        return false;
    if (length <= kInlineName)
        return sameFoldedWords(entry.name.folded, bytes, length);
    return sameFoldedBytes(entry.name.text, bytes, length);
}

bool NameIndex::matches(const Entry& entry, const Key& key) noexcept {
    return bears(entry, static_cast<std::uint32_t>(key.hash >> 32), key.length,
                 key.length <= kInlineName ? key.folded : key.text);
}

void NameIndex::reserveOne() {
    if (capacity_ == 0 || overFull(size_ + 1, capacity_))
        resize(capacity_ == 0 ? kSmallest : TableSize::grown(capacity_));
}

void NameIndex::insert(const Key& key, const char* name, Document* doc,
                       std::uint64_t sequence) noexcept {
    Entry entry{};
    entry.hash_high = static_cast<std::uint32_t>(key.hash >> 32);
    entry.length = static_cast<std::uint32_t>(key.length);
    entry.document = doc;
    entry.sequence = sequence;
    if (key.length <= kInlineName)
        std::memcpy(entry.name.folded, key.folded, (key.length + 7) / 8 * 8);
    else
        entry.name.text = name;
    place(tagOf(key.hash), entry);
    ++size_;
}

void NameIndex::setTag(std::size_t slot, std::uint8_t tag) noexcept {
    tags_[slot] = tag;
    if (slot < kGroup - 1)
        tags_[capacity_ + slot] = tag;
}

// Puts an entry at the end of its probe. On the way, an entry of an equal
// name listed later gives up its slot and moves on in its place, so that
// equal names stay in sequence order along the probe (a renamed document
// can come back under a name listed after it).
void NameIndex::place(std::uint8_t tag, Entry entry) noexcept {
    for (std::size_t start = home(entry.hash_high);;) {
        const TagWindow::Scan window = scan(tags_ + start, tag);
        const std::uint64_t empty = window.empty;
        for (std::uint64_t match = before(window.match, empty); match; match &= match - 1) {
            const std::size_t slot = slotAfter(start, firstSlot(match));
            Entry& resident = entries_[slot];
            const char* bytes = entry.length <= kInlineName ? entry.name.folded : entry.name.text;
            if (resident.sequence > entry.sequence &&
                bears(resident, entry.hash_high, entry.length, bytes)) {
                Entry later = resident;
                resident = entry;
                entry = later;
            }
        }
        if (empty) {
            const std::size_t slot = slotAfter(start, firstSlot(empty));
            setTag(slot, tag);
            entries_[slot] = entry;
            return;
        }
        start = slotAfter(start, kGroup);
    }
}

void NameIndex::prefetch(const Key& key) const noexcept {
    if (capacity_ != 0)
        prefetchForWrite(&entries_[home(static_cast<std::uint32_t>(key.hash >> 32))]);
}

template <class Picks>
std::size_t NameIndex::probeFrom(std::uint8_t tag, std::size_t start, TagWindow::Scan window,
                                 Picks picks) const noexcept {
    for (;;) {
        for (std::uint64_t match = before(window.match, window.empty); match; match &= match - 1) {
            const std::size_t slot = slotAfter(start, firstSlot(match));
            if (picks(entries_[slot]))
                return slot;
        }
        if (window.empty)
            return capacity_;
        start = slotAfter(start, kGroup);
        window = scan(tags_ + start, tag);
    }
}

std::size_t NameIndex::locateFrom(const Key& key, const Document* doc, std::size_t start,
                                  TagWindow::Scan first) const noexcept {
    return probeFrom(tagOf(key.hash), start, first, [&](const Entry& entry) {
        return (!doc || entry.document == doc) && matches(entry, key);
    });
}

Document* NameIndex::findFrom(const char* name, std::size_t length, std::uint64_t hash,
                              std::size_t start, TagWindow::Scan first) const noexcept {
    const auto hash_high = static_cast<std::uint32_t>(hash >> 32);
    const std::size_t slot = probeFrom(tagOf(hash), start, first, [&](const Entry& entry) {
        return holds(entry, hash_high, length, name);
    });
    return slot == capacity_ ? nullptr : entries_[slot].document;
}

std::size_t NameIndex::locate(const Key& key, const Document* doc) const noexcept {
    if (size_ == 0)
        return capacity_;
    const std::size_t start = home(static_cast<std::uint32_t>(key.hash >> 32));
    // The entry being removed or asked for most likely sits at home: it
    // comes in while the tags do, both its cache lines where it straddles two.
    const char* const likely = reinterpret_cast<const char*>(&entries_[start]);
    prefetchForRead(likely);
    prefetchForRead(likely + sizeof(Entry) - 1);
    return locateFrom(key, doc, start, scan(tags_ + start, tagOf(key.hash)));
}

std::uint64_t NameIndex::sequenceOf(const Key& key, const Document* doc) const noexcept {
    const std::size_t slot = locate(key, doc);
    return slot == capacity_ ? 0 : entries_[slot].sequence;
}

std::uint64_t NameIndex::erase(const Key& key, const Document* doc) noexcept {
    const std::size_t slot = locate(key, doc);
    if (slot == capacity_)
        return 0;
    const std::uint64_t sequence = entries_[slot].sequence;
    removeAt(slot);
    --size_;
    return sequence;
}

// Backward-shift deletion: the entries after the hole that may sit in it
// (their home is not between the hole and them) move back one by one, so
// that no probe meets a gap before its entry and no tombstone is needed.
// Entries only move back, keeping their order along each probe.
void NameIndex::removeAt(std::size_t slot) noexcept {
    std::size_t hole = slot;
    for (std::size_t next = after(hole); tags_[next]; next = after(next)) {
        const std::size_t wanted = home(entries_[next].hash_high);
        // Whether `wanted` lies cyclically in (hole, next]: then it stays.
        const bool stays =
            hole <= next ? (hole < wanted && wanted <= next) : (hole < wanted || wanted <= next);
        if (stays)
            continue;
        setTag(hole, tags_[next]);
        entries_[hole] = entries_[next];
        hole = next;
    }
    setTag(hole, 0);
}

// Moves every entry into a table of `capacity` slots; may throw
// std::bad_alloc, leaving the index as it was.
void NameIndex::resize(std::size_t capacity) {
    NameIndex other;
    // The tags take whole entries' room after the entries.
    const std::size_t tag_bytes = capacity + kGroup - 1;
    other.entries_.resize(capacity + (tag_bytes + sizeof(Entry) - 1) / sizeof(Entry));
    other.tags_ = reinterpret_cast<std::uint8_t*>(other.entries_.data() + capacity);
    std::memset(other.tags_, 0, tag_bytes);
    other.capacity_ = capacity;
    for (std::size_t slot = 0; slot < capacity_; ++slot)
        if (tags_[slot])
            other.place(tags_[slot], entries_[slot]);
    entries_.swap(other.entries_);
    std::swap(tags_, other.tags_);
    capacity_ = capacity;
}

void NameIndex::release() noexcept {
    if (size_ != 0)
        return;
    decltype(entries_)().swap(entries_);
    tags_ = nullptr;
    capacity_ = 0;
}

void NameIndex::shrinkToFit() noexcept {
    if (size_ == 0) {
        release();
        return;
    }
    if (capacity_ <= kSmallest || size_ * 8 >= capacity_)
        return;
    // Down to a table a quarter to three eighths full, which takes about as
    // many removals again to shrink and more insertions to grow.
    std::size_t smaller = capacity_;
    while (TableSize::shrunk(smaller) >= kSmallest && size_ * 4 < smaller)
        smaller = TableSize::shrunk(smaller);
    try {
        resize(smaller);
    } catch (const std::bad_alloc&) {
        // The larger table stays: it holds every entry.
    }
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
