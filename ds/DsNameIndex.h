// The registry's index of listed documents by name, compared ignoring ASCII letter case.
#pragma once

#include <cstddef>
#include <cstdint>

#include <cstring>

#include "DsLargeTable.h"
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
/// probe pass other names without touching their entries; a probe reads
/// the tags eight at a time, so that a miss stops at the first word that
/// holds an empty slot, and meets an entry only where a tag matches.
class NameIndex {
public:
    // Names up to this long are compared in the entry itself: a hit on one
    // reads no other memory. Most document names fit.
    static constexpr std::size_t kInlineName = 24;

    /// A name as the index looks it up: its hash, its length and, when it
    /// is short enough, its folded bytes padded with zeros to kInlineName.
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
    Document* find(const Key& key, std::uint64_t* sequence = nullptr) const noexcept;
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

    static std::uint8_t tagOf(std::uint64_t hash) noexcept {
        return static_cast<std::uint8_t>(0x80u | (hash & 0x7Fu));
    }
    static bool matches(const Entry& entry, const Key& key) noexcept;
    // Whether `entry` bears a name of `length` bytes whose hash has this
    // upper half; `bytes` are its folded bytes when it is short, else its text.
    static bool bears(const Entry& entry, std::uint32_t hash_high, std::size_t length,
                      const char* bytes) noexcept;
    std::size_t home(std::uint32_t hash_high) const noexcept;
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
    // The tags of the eight slots from `slot` on, in memory order.
    std::uint64_t tagWord(std::size_t slot) const noexcept;
    // The slot of `doc`'s entry under `key` (of the first in probe order,
    // the first listed, when `doc` is null), or capacity_ when there is none.
    std::size_t locate(const Key& key, const Document* doc) const noexcept;
    void place(std::uint8_t tag, Entry entry) noexcept;
    void removeAt(std::size_t slot) noexcept;
    void resize(std::size_t capacity);

    // The entries, then the tags in the same block, so that a large index
    // is one table whose tags get huge pages as its entries do.
    LargeVector<Entry> entries_;
    // A tag a slot, 0: empty; else 0x80 and seven bits of the hash. The
    // first seven tags are repeated past the end, so that eight tags from
    // any slot on are one load.
    std::uint8_t* tags_ = nullptr;
    std::size_t capacity_ = 0;  // 0 or one of TableSize's sizes
    std::size_t size_ = 0;
};

inline NameIndex::Key NameIndex::keyOf(const char* name) noexcept {
    Key key{};  // a short name's folded bytes are padded with zeros
    key.text = name;
    key.length = std::strlen(name);
    // The hash of the folded bytes; a short name keeps them too, padded
    // with zeros to a whole word.
    static_assert(kInlineName % 8 == 0, "the folded bytes are stored a word at a time");
    key.hash = WordHash::hash(name, key.length, WordHash::foldedWord,
                              [&](std::uint64_t word, std::size_t offset) {
                                  if (offset < kInlineName)
                                      WordHash::storeWord(word, key.folded + offset);
                              });
    return key;
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
