// The registry's list of documents: their order, positions, and an index by
// name compared ignoring ASCII letter case; private to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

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

/// The listed documents in registration order, each found by its name in
/// constant time. Listing allocates beforehand (prepare), so that a listed
/// document and its index entries never disagree when memory runs out;
/// unlisting and renaming allocate nothing.
class Registry {
public:
    /// A name as the index keys it: a view of the document's own name and
    /// its hash, kept so that a look-up compares names only on equal hashes.
    struct NameKey {
        const char* text;
        std::size_t length;
        std::size_t hash;
    };
    /// The key of a name (the hash of its folded bytes).
    static NameKey keyOfName(const char* name) noexcept;
    struct NameHash {
        std::size_t operator()(const NameKey& key) const noexcept;
    };
    struct NameEqual {
        bool operator()(const NameKey& a, const NameKey& b) const noexcept;
    };
    /// An index entry's value: the document and its listing's sequence
    /// number, which grows with the list order and is never reused.
    struct Named {
        Document* document;
        std::uint64_t sequence;
    };

private:
    struct Listing {
        std::size_t slot;
        std::uint64_t sequence;
    };
    using Listings = std::unordered_map<const Document*, Listing>;
    using Names = std::unordered_multimap<NameKey, Named, NameHash, NameEqual>;

public:
    /// What listing one document needs, allocated by prepare().
    class Prepared {
    public:
        Prepared() = default;

    private:
        friend class Registry;
        Listings::node_type listing;
        Names::node_type name;
    };

    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    /// Allocates all that listing `doc` takes; may throw std::bad_alloc.
    Prepared prepare(Document* doc);
    /// Appends the document prepared; allocates nothing.
    void list(Prepared&& prepared) noexcept;
    /// Takes a listed document out of the list and the index.
    void unlist(const Document* doc) noexcept;

    /// The first listed document with `name` ignoring case, or null.
    Document* find(const char* name) const noexcept;
    /// Whether a listed document other than `renamed` has a name whose
    /// first `cut` bytes equal those of `name`, which is at least that long.
    bool cutTaken(const char* name, std::size_t cut, const Document* renamed) const noexcept;
    /// The listing's sequence number of a listed document, 0 otherwise.
    std::uint64_t sequence(const Document* doc) const noexcept;

    std::size_t count() const noexcept { return live_; }
    /// The listed document at `index` in list order (index < count()).
    Document* at(std::size_t index) const noexcept;
    /// The listed documents with their sequence numbers, in list order.
    std::vector<Named> snapshot() const;
    /// Frees the storage of an empty list.
    void shrink() noexcept;

    /// Takes a listed document's index entry out while its name changes;
    /// relinkName() puts it back under the name it has then. Nothing else
    /// may change the registry in between. No-ops for an unlisted document.
    void unlinkName(const Document* doc) noexcept;
    void relinkName(const Document* doc) noexcept;

private:
    static NameKey keyOf(const Document* doc) noexcept;
    Names::iterator entryOf(const Document* doc) noexcept;
    void compact() noexcept;
    // Fenwick tree over the slots, 1 for a listed one, so that the i-th
    // listed document is found in logarithmic time while slots of unlisted
    // documents wait for compaction.
    void addToTree(std::size_t slot, long delta) noexcept;
    std::size_t prefix(std::size_t slots) const noexcept;

    std::vector<Document*> slots_;  // list order; null where a document was unlisted
    std::vector<long> tree_;        // the Fenwick tree, one entry a slot
    std::size_t live_ = 0;
    std::uint64_t last_sequence_ = 0;
    Listings listings_;
    Names names_;
    Names::node_type relinking_;  // the entry of the document being renamed
    // One-element scratch containers in which prepare() makes the nodes.
    Listings listing_maker_;
    Names name_maker_;
};

/// The registry of the process's System, or null before it is built.
Registry* processRegistry() noexcept;

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
