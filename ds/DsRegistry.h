// The registry's list of documents: their order, positions, and an index by
// name compared ignoring ASCII letter case; private to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DsLargeTable.h"
#include "DsNameIndex.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

class Document;

/// The listed documents in registration order, each found by its name in
/// constant time. Listing makes room beforehand (prepare), so that a listed
/// document and its index entry never disagree when memory runs out;
/// unlisting and renaming allocate nothing.
class Registry {
public:
    /// A listed document and its listing's sequence number, which grows
    /// with the list order and is never reused.
    struct Named {
        Document* document;
        std::uint64_t sequence;
    };

    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    /// Makes room for listing one more document; may throw std::bad_alloc.
    void prepare();
    /// Appends `doc` under its name (prepared beforehand); allocates nothing.
    void list(Document* doc) noexcept;
    /// The same, with the key of `doc`'s name already made.
    void list(Document* doc, const NameIndex::Key& key) noexcept;
    /// Takes a listed document out of the list and the index.
    void unlist(const Document* doc) noexcept;

    /// The first listed document with `name` ignoring case, or null.
    Document* find(const char* name) const noexcept { return name ? names_.find(name) : nullptr; }
    Document* find(const NameIndex::Key& key) const noexcept { return names_.find(key); }
    /// Brings in the index's slot for a document of that key about to be
    /// listed, so that it arrives while the document is made.
    void expect(const NameIndex::Key& key) const noexcept { names_.prefetch(key); }
    /// Whether a listed document other than `renamed` has a name whose
    /// first `cut` bytes equal those of `name`, which is at least that long.
    bool cutTaken(const char* name, std::size_t cut, const Document* renamed) const noexcept;
    /// Whether `doc` is still listed under the listing `sequence`. Only
    /// compares the pointer: `doc` may have been deleted meanwhile.
    bool listedAs(const Document* doc, std::uint64_t sequence) const noexcept;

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
    std::size_t slotOf(std::uint64_t sequence) const noexcept;
    std::size_t slotAt(std::size_t index) const noexcept;
    void compact() noexcept;
    // Fenwick tree over blocks of slots, counting the listed ones, so that
    // the i-th listed document is found in logarithmic time while slots of
    // unlisted documents wait for compaction.
    void addToTree(std::size_t block, long delta) noexcept;
    long prefix(std::size_t blocks) const noexcept;

    // A listing: the document (null once it was unlisted) and its sequence.
    struct Slot {
        Document* document;
        std::uint64_t sequence;
    };
    LargeVector<Slot> slots_;  // list order, sequences ascending
    std::vector<long> tree_;   // the Fenwick tree, one entry a block
    std::size_t live_ = 0;
    std::uint64_t last_sequence_ = 0;
    NameIndex names_;
    // The document being renamed, between unlinkName and relinkName.
    const Document* relinking_ = nullptr;
    std::uint64_t relinking_sequence_ = 0;
    // The last position at() answered (none: all bits set), so that a walk
    // through the list steps to the next listed slot instead of searching.
    mutable std::size_t cursor_index_ = ~std::size_t(0);
    mutable std::size_t cursor_slot_ = 0;
};

/// The registry of the process's System, or null before it is built.
Registry* processRegistry() noexcept;

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
