// Private record of a Document, shared by the files that implement its jobs.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "DocumentSystem.h"
#include "DsDatabaseImpl.h"
#include "DsLargeTable.h"
#include "DsLedger.h"
#include "DsReferenceTable.h"
#include "KsObj.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

// How binding obtained a bin (buffer_status, target_status).
enum BinStatus : std::uint16_t {
    BinNew = 1,      // not located; the object manager created it
    BinLocated = 2,  // located in storage and adopted for this document
    BinMapped = 4    // already in the object manager's memory
};

// One referenced bin: the modify_count recorded for it, and the hold the
// document counts in it (none for the own target). While a rebuild asks the
// application, `given_back` marks the holds it has given back for now.
struct Reference {
    std::int32_t recorded = 0;
    bool given_back = false;
    Ledger::Hold hold;
    // The generation of a hold a rebuild gave back and could not take again,
    // because its bin bore another name then; 0: none. The hold is counted
    // again when the library gives that record the entry's name back.
    std::uint32_t revivable = 0;
};

// Referenced bins by the name the bin bore when the entry was made.
using ReferenceMap = std::map<std::string, Reference, std::less<>>;

// What most documents never use, made at its first write, so that the
// record of a document that does not use it stays small.
struct DocumentExtras {
    std::unique_ptr<Variable[]>
        variables;  // the Variable::NameSize slots, made at their first write
    std::map<std::string, Variable, std::less<>> named_variables;
    std::unique_ptr<std::deque<std::string>> transactions;  // made at the first entry
};

/// Private record of one document.
class DocumentImpl : public Impl<Document> {
public:
    DocumentImpl() { std::memset(&om_doc, 0, sizeof om_doc); }
    ~DocumentImpl() override {}

    /// Ends a record made by make(): in place when it was made in an
    /// offered slot, else deleted.
    struct Disposer {
        void operator()(DocumentImpl* record) const noexcept;
    };
    using Owner = std::unique_ptr<DocumentImpl, Disposer>;
    /// A new record: in the memory offerSlot() offered, once, else on the heap.
    static Owner make();
    /// Offers `memory` (sizeof(DocumentImpl) bytes, aligned for it) to the
    /// next make(); null withdraws an offer not taken.
    static void offerSlot(void* memory) noexcept;

    bool assignName(const char* text);
    void bindDatabases();
    void release();
    bool rename(const char* newName);                 // carries the bins to a new name, or refuses
    void storeName(std::string& stored) noexcept;     // takes it, keeping the registry in step
    void holdAsOwnTarget(KsObjBin* target) noexcept;  // drops reference holds on the new target
    // Whether a rebuild of `doc`'s references is asking the application.
    static bool rebuildRunning(const Document* doc) { return doc->impl->rebuilding; }
    // Notes that `d` has an entry whose hold may be counted again. The
    // documents so noted are linked through their records, so that noting
    // one never allocates and never fails, however many rebuilds nest.
    static void noteRevivable(DocumentImpl& d) noexcept;
    // Forgets `d`'s revivable entries, before `d` goes.
    static void forgetRevivable(const DocumentImpl& d) noexcept;
    // Counts again every revivable hold on `bin`, which the library has just
    // named `binName`: each entry of that name made on this very record, in
    // a document whose own target it is not.
    static void reviveHolds(KsObjBin* bin, const char* binName) noexcept;
    /// Brings the ledger's records of `doc`'s bins into the cache ahead of
    /// its release.
    static void prefetchRecords(const Document* doc) noexcept {
        Ledger::prefetch(doc->impl->bufferBin());
        Ledger::prefetch(doc->impl->targetBin());
    }
    /// The same ahead of a rename, and the fields of its bins a rename reads
    /// that lie apart from those the object manager's calls touch.
    static void prefetchForRename(const Document* doc) noexcept {
        prefetchRecords(doc);
        for (const KsObjBin* bin : {doc->impl->bufferBin(), doc->impl->targetBin()}) {
            if (bin) {
                prefetchForWrite(&bin->map_count);
                prefetchForWrite(&bin->root_sync);
            }
        }
    }
    /// The record a Database made for `document` starts with: the one
    /// wrapInRole() offers, else a new one the Database owns.
    static DatabaseImpl* recordFor(Document* document);
    /// Makes `database` wrap `bin` in place, with the record beside it,
    /// and records the role the bin was obtained in.
    void wrapInRole(EmbeddedDatabase& database, KsObjBin* bin, const char* binName,
                    Ledger::Role role);
    KsObjBin* bufferBin() const noexcept { return buffer_db ? buffer_db->impl->bin : nullptr; }
    KsObjBin* targetBin() const noexcept { return target_db ? target_db->impl->bin : nullptr; }

    // The document's two Databases live in its record, each with its own
    // record beside it (see wrapInRole()), so that they take no blocks.
    EmbeddedDatabase buffer_db;    // wraps the buffer bin; also the active database
    EmbeddedDatabase target_db;    // wraps the target bin
    bool rebuilding = false;       // a rebuild of the references is under way
    bool in_slot = false;          // made in an offered slot, not allocated
    bool revivable_noted = false;  // among the documents with revivable entries
    std::uint8_t flags = 0;        // bit N: Variable::Flag N is set
    static_assert(Variable::FlagSize <= 8, "a document's flags are bits of a byte");
    DocumentImpl* next_revivable = nullptr;  // the next document noted so
    KsObjDoc om_doc;                         // the object manager's record
    std::string name;
    LazyMap<ReferenceMap> referenced_bins;
    std::unique_ptr<DocumentExtras> extras;  // null until a variable or a log entry is written
};

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
