// The registry's index of listed documents by name, compared ignoring ASCII letter case.
#pragma once

#include <cstddef>
#include <cstdint>

#include <cstring>

#include "DsLargeTable.h"
#include "DsTableSize.h"
#include "DsTagWindow.h"
#include "DsWordHash.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

class Document;

/// Folds ASCII A-Z to a-z and leaves every other byte as it is, whatever
/// the C library's locale: the registry compares names so on every platform.
inline unsigned char foldedByte(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

/// Whether two names are equal ignoring ASCII letter case.
inline bool sameFoldedName(const char* a, const char* b) noexcept {
    for (;; ++a, ++b) {
        const unsigned char x = foldedByte(static_cast<unsigned char>(*a));
        const unsigned char y = foldedByte(static_cast<unsigned char>(*b));
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

/// An open-addressing table of the listed documents by folded name. Each
/// entry holds what a look-up needs without reading the document: the hash,
/// the folded name (inline up to kInlineName bytes; a longer one is read
/// from the document's own name, which the registry keeps in step), the
/// document and its listing's sequence number. Equal names keep their
/// entries in sequence order along the probe, so that a look-up stops at
/// the first listed. A tag byte a slot, apart from the entries, lets a
/// probe pass other names without touching their entries; a probe reads a
/// window of tags at once (TagWindow), so that a miss stops at the first
/// window that holds an empty slot, and meets an entry only where a tag
/// matches.
///
/// Why not boost::unordered_flat_map, timed beside it (./dev bench): that
/// map holds one entry a key, where the registry lists equal names in order;
/// its insert after an erase may rehash, where the registry's rename and
/// delete must not allocate; and in the same run this index finds 6- to
/// 24-byte names in 0.45 to 0.90 of its time, and 12-byte ones in 0.79 to
/// 0.92 of it at 100, 10,000 and 1,000,000 documents. It does not beat
/// that map's hits of 12-byte names at 100,000 (1.0 to 1.7 of its time),
/// and its misses of them at 100 and 10,000 are 1.07 to 1.11 of that map's.
class NameIndex {
public:
    // Names up to this long are compared in the entry itself: a hit on one
    // reads no other memory. Most document names fit.
    static constexpr std::size_t kInlineName = 24;

    /// A name as the index looks it up: its hash, its length, its text and,
    /// when it is short enough, its folded bytes: the words the hash read,
    /// the last padded with zeros (the bytes after it are not written).
    struct Key {
        std::uint64_t hash;
        std::size_t length;
        const char* text;
        char folded[kInlineName];
    };
    /// The key of a NUL-terminated name (inline: every look-up makes one).
    static Key keyOf(const char* name) noexcept;

    NameIndex() = default;
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;

    /// Grows the table (geometrically) so that one more entry fits without
    /// allocating; may throw std::bad_alloc, leaving the index as it was.
    void reserveOne();
    /// Adds an entry; there must be room (reserveOne, or an entry removed
    /// since). `name` must stay valid while the entry is in the index.
    void insert(const Key& key, const char* name, Document* doc, std::uint64_t sequence) noexcept;
    /// Brings the slot where an entry for `key` would go into the cache,
    /// ahead of an insert(); a hint only.
    void prefetch(const Key& key) const noexcept;
    /// The first listed entry's document and sequence for `key`, or null.
    /// Inline where it answers a miss from the tags of the slot the probe
    /// starts at, as most misses are answered.
    Document* find(const Key& key, std::uint64_t* sequence = nullptr) const noexcept;
    /// The same for a NUL-terminated name, with no key made: a miss that
    /// the first window answers takes the name's hash alone.
    Document* find(const char* name) const noexcept;
    /// Removes the entry of `doc` under `key`; returns its sequence, or 0
    /// when there is none.
    std::uint64_t erase(const Key& key, const Document* doc) noexcept;
    /// The sequence of `doc`'s entry under `key`, or 0.
    std::uint64_t sequenceOf(const Key& key, const Document* doc) const noexcept;

    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    /// Frees the table of an empty index.
    void release() noexcept;
    /// Gives memory back when the table is mostly empty; keeps it as it is
    /// when the smaller table cannot be allocated.
    void shrinkToFit() noexcept;

private:
    struct Entry {
        std::uint32_t hash_high;  // the upper half of the hash; its low bits place the entry
        std::uint32_t length;
        Document* document;
        std::uint64_t sequence;
        union {
            char folded[kInlineName];  // length <= kInlineName
            const char* text;          // else: the document's own name
        } name;
    };

    // The low byte of the hash; 0 marks an empty slot, so 0 becomes 1.
    static std::uint8_t tagOf(std::uint64_t hash) noexcept {
        const auto tag = static_cast<std::uint8_t>(hash & 0xFFu);
        return tag ? tag : 1;
    }
    static bool matches(const Entry& entry, const Key& key) noexcept;
    // bears() for a name as the caller gave it: a short name's words are
    // folded as they are compared.
    static bool holds(const Entry& entry, std::uint32_t hash_high, std::size_t length,
                      const char* name) noexcept;
    // Whether `entry` bears a name of `length` bytes whose hash has this
    // upper half; `bytes` are its folded words (as a Key's) when it is
    // short, else its text.
    static bool bears(const Entry& entry, std::uint32_t hash_high, std::size_t length,
                      const char* bytes) noexcept;
    // The probe of `key` from its first window on, `first` being that
    // window's scan: the slot of `doc`'s entry (of the first listed when
    // `doc` is null), or capacity_ when there is none.
    std::size_t locateFrom(const Key& key, const Document* doc, std::size_t start,
                           TagWindow::Scan first) const noexcept;
    // The probe from the window at `start`, whose scan for `tag` is
    // `first`: the first slot whose entry `picks` takes, or capacity_.
    template <class Picks>
    std::size_t probeFrom(std::uint8_t tag, std::size_t start, TagWindow::Scan first,
                          Picks picks) const noexcept;
    // find(name) past the first window's test: the probe for a name of
    // `length` bytes with that hash, compared with the entries' folded words.
    Document* findFrom(const char* name, std::size_t length, std::uint64_t hash, std::size_t start,
                       TagWindow::Scan first) const noexcept;
    std::size_t home(std::uint32_t hash_high) const noexcept {
        return TableSize::slotOf(hash_high, capacity_);
    }
    // `offset` slots after `start`, wrapped round the table (offset < capacity).
    std::size_t slotAfter(std::size_t start, std::size_t offset) const noexcept {
        const std::size_t slot = start + offset;
        return slot >= capacity_ ? slot - capacity_ : slot;
    }
    std::size_t after(std::size_t slot) const noexcept {
        return slot + 1 == capacity_ ? 0 : slot + 1;
    }
    // Sets a slot's tag and, for the first slots, its copy past the end.
    void setTag(std::size_t slot, std::uint8_t tag) noexcept;
    // The slot of `doc`'s entry under `key` (of the first in probe order,
    // the first listed, when `doc` is null), or capacity_ when there is none.
    std::size_t locate(const Key& key, const Document* doc) const noexcept;
    void place(std::uint8_t tag, Entry entry) noexcept;
    void removeAt(std::size_t slot) noexcept;
    void resize(std::size_t capacity);

    // The entries, then the tags in the same block, so that a large index
    // is one table whose tags get huge pages as its entries do.
    LargeVector<Entry> entries_;
    // A tag a slot, 0: empty; else tagOf() its hash. The first tags, a
    // window less one, are repeated past the end, so that a window from any
    // slot on is one load.
    std::uint8_t* tags_ = nullptr;
    std::size_t capacity_ = 0;  // 0 or one of TableSize's sizes
    std::size_t size_ = 0;
};

inline NameIndex::Key NameIndex::keyOf(const char* name) noexcept {
    Key key;
    key.text = name;
    key.length = std::strlen(name);
    static_assert(kInlineName % 8 == 0, "the folded bytes are stored a word at a time");
    key.hash = WordHash::hash(
        name, key.length, [](std::uint64_t word) { return WordHash::foldedWord(word); },
        [&key](std::uint64_t word, std::size_t offset) {
            if (offset < kInlineName)
                WordHash::storeWord(word, key.folded + offset);
        });
    return key;
}

inline Document* NameIndex::find(const Key& key, std::uint64_t* sequence) const noexcept {
    if (size_ == 0)
        return nullptr;
    const std::size_t start = home(static_cast<std::uint32_t>(key.hash >> 32));
    // Only the tags are read before a match: a miss, most often answered
    // by them, reads no entry (bringing in the likely one with them made
    // hits of large tables a fifth faster and misses a fifth slower).
    const TagWindow::Scan first = TagWindow::scan(tags_ + start, tagOf(key.hash));
    if (first.empty && !TagWindow::before(first.match, first.empty))
        return nullptr;
    const std::size_t slot = locateFrom(key, nullptr, start, first);
    if (slot == capacity_)
        return nullptr;
    if (sequence)
        *sequence = entries_[slot].sequence;
    return entries_[slot].document;
}

inline bool NameIndex::holds(const Entry& entry, std::uint32_t hash_high, std::size_t length,
                             const char* name) noexcept {
    if (length > kInlineName)
        return bears(entry, hash_high, length, name);
    if (entry.hash_high != hash_high || entry.length != length)
        return false;
    // The entry's words are folded already.
    std::size_t offset = 0;
    for (; offset + 8 <= length; offset += 8)
        if (WordHash::loadWord(entry.name.folded + offset) !=
            WordHash::foldedWord(WordHash::loadWord(name + offset)))
            return false;
    return offset == length ||
           WordHash::loadWord(entry.name.folded + offset) ==
               WordHash::foldedWord(WordHash::loadTail(name, length, length - offset));
}

inline Document* NameIndex::find(const char* name) const noexcept {
    if (size_ == 0)
        return nullptr;
    const std::size_t length = std::strlen(name);
    const std::uint64_t hash =
        WordHash::hash(name, length, [](std::uint64_t word) { return WordHash::foldedWord(word); });
    const std::size_t start = home(static_cast<std::uint32_t>(hash >> 32));
    const std::uint8_t tag = tagOf(hash);
    const TagWindow::Lead lead = TagWindow::lead(tags_ + start, tag);
    if (lead.miss)
        return nullptr;
    // Most hits are the window's first slot of the tag.
    if (lead.first < TagWindow::kWindow) {
        const Entry& likely = entries_[slotAfter(start, lead.first)];
        if (holds(likely, static_cast<std::uint32_t>(hash >> 32), length, name))
            return likely.document;
    }
    return findFrom(name, length, hash, start, TagWindow::scan(tags_ + start, tag));
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
