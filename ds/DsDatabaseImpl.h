// Private record of a Database, shared with the document's rename, which
// replaces the wrapped bin in place.
#pragma once

#include <new>

#include "DocumentSystem.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

class DatabaseImpl : public Impl<Database> {
public:
    explicit DatabaseImpl(bool inDocument = false) : in_document(inDocument) {}
    ~DatabaseImpl() override {}

    KsObjBin* bin = nullptr;       ///< the wrapped bin; owned by the object manager
    Document* document = nullptr;  ///< the document given at construction
    const bool in_document;        ///< part of its document's record, not allocated
    bool made_in_place = false;    ///< in a document's record: its EmbeddedDatabase is made
};

/// A Database made in place in its document's record, with its record
/// beside it, so that it takes no block: what std::optional<Database> would
/// be, without a flag of its own (the record keeps it in its padding).
class EmbeddedDatabase {
public:
    EmbeddedDatabase() = default;
    EmbeddedDatabase(const EmbeddedDatabase&) = delete;
    EmbeddedDatabase& operator=(const EmbeddedDatabase&) = delete;
    ~EmbeddedDatabase() { reset(); }

    explicit operator bool() const noexcept { return record_.made_in_place; }
    Database* get() noexcept {
        return record_.made_in_place ? std::launder(reinterpret_cast<Database*>(storage_))
                                     : nullptr;
    }
    const Database* get() const noexcept {
        return record_.made_in_place ? std::launder(reinterpret_cast<const Database*>(storage_))
                                     : nullptr;
    }
    Database* operator->() noexcept { return get(); }
    const Database* operator->() const noexcept { return get(); }
    /// The record the Database must take (DocumentImpl::recordFor offers it).
    DatabaseImpl& record() noexcept { return record_; }

    /// Makes the Database; there must be none.
    void emplace(KsObjBin* bin, Document* document) {
        ::new (static_cast<void*>(storage_)) Database(bin, document);
        record_.made_in_place = true;
    }
    void reset() noexcept {
        if (Database* database = get()) {
            database->~Database();
            record_.made_in_place = false;
        }
    }

private:
    DatabaseImpl record_{true};
    alignas(Database) unsigned char storage_[sizeof(Database)];
};

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
