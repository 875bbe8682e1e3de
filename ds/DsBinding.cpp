// Document: naming, binding and release of its bins.
#include "DsDocumentImpl.h"

#include <cassert>
#include <cstdint>
#include <memory>

#include "DsBinNames.h"
#include "DsLedger.h"
#include "KelmCore.h"
#include "KelmOm.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

bool DocumentImpl::assignName(const char* text) {
    if (KrStrrchr(text, '\\')) {
        char dir[KELM_PATH_SIZE] = {};
        char file[KELM_PATH_SIZE] = {};
        KrPathDir(text, dir, KELM_PATH_SIZE);
        KrPathName(text, KELM_PATH_SIZE, file);
        dir[KELM_PATH_SIZE - 1] = '\0';
        file[KELM_PATH_SIZE - 1] = '\0';
        DmPathAdd(dir);  // stays in the search path for the rest of the process
        name = file;
    } else {
        name = text;
    }
    return true;
}

namespace {

// The record wrapInRole() offers the Database it is making for a document.
struct OfferedRecord {
    const Document* document = nullptr;
    DatabaseImpl* record = nullptr;
};
OfferedRecord g_offered;

// Obtains a bin by name: from memory, else located and adopted, else
// created. `adopt` and `create` are the buffer or target variants. A bin in
// memory that the library obtained in the other role (an ordinary bin under
// a session bin's name, which a rename may have given it, or the reverse),
// whoever holds it now, is not taken: the document goes without that bin
// rather than use it in two roles. The role is the library's own record;
// the object manager's record carries no mark the library reads.
template <class Create, class Adopt>
KsObjBin* obtainBin(const char* binName, Ledger::Role otherRole, std::uint16_t& status,
                    Create create, Adopt adopt) {
    KsObjBin* bin = nullptr;
    if (OmBinPtr(binName, &bin) != 0) {
        if (Ledger::roleOf(bin, binName) == otherRole)
            return nullptr;
        status |= BinMapped;
    } else if (OmBinLocate(binName, 0, &bin) != 0) {
        bin = nullptr;
        create(&bin);
        Ledger::arrived(bin);
        status |= BinNew;
    } else {
        adopt(bin);
        Ledger::arrived(bin);
        status |= BinLocated;
    }
    return bin;
}

}  // namespace

DatabaseImpl* DocumentImpl::recordFor(Document* document) {
    if (document && document == g_offered.document) {
        DatabaseImpl* record = g_offered.record;
        g_offered = OfferedRecord();
        return record;
    }
    return new DatabaseImpl;
}

// Wraps `bin` in `database`, made in place with `record`, which counts one
// holder, and records the role it was obtained in; the room for the role
// is made first, so that running out of memory leaves neither a count nor
// a role behind.
void DocumentImpl::wrapInRole(EmbeddedDatabase& database, KsObjBin* bin, const char* binName,
                              Ledger::Role role) {
    Ledger::reserve();
    g_offered = OfferedRecord{owner, &database.record()};
    database.emplace(bin, owner);  // takes the offered record; allocates nothing
    Ledger::claim(bin, role, binName);
}

void DocumentImpl::bindDatabases() {
    char ses_name[KELM_NAME_SIZE] = {};
    char ses_path[KELM_NAME_SIZE] = {};
    sessionNames(name.c_str(), ses_name, ses_path);

    KsObjBin* b = obtainBin(
        ses_name, Ledger::Role::Target, om_doc.buffer_status,
        [&](KsObjBin** out) { OmDocNewBuf(ses_path, out); },
        [](KsObjBin* bin) { OmDocBufInit(bin); });
    if (b) {
        assert(b->is_session == 1 && "must be a session bin!");
        wrapInRole(buffer_db, b, ses_name, Ledger::Role::Buffer);
    }

    KsObjBin* t = obtainBin(
        name.c_str(), Ledger::Role::Buffer, om_doc.target_status,
        [&](KsObjBin** out) { OmDocNewBin(name.c_str(), out); },
        [](KsObjBin* bin) { OmDocBinInit(bin); });
    if (t) {
        assert(t->is_session == 0 && "must not be a session bin!");
        wrapInRole(target_db, t, name.c_str(), Ledger::Role::Target);
    }

    om_doc.current_bin = om_doc.buffer_bin = om_doc.active_bin = b;
    om_doc.primary_bin = om_doc.secondary_bin = om_doc.target_bin = t;
}

namespace {

// Unmaps the backup bin of `bin`, unless the library holds a bin of that
// name or the name is the bin's own: a document may be named like another
// bin's backup, and a name cut to 255 bytes may lose the backup's suffix.
// Either would leave a Database or the caller with a freed bin.
void unmapBackup(KsObjBin* bin) {
    char bak_name[KELM_NAME_SIZE] = {};
    backupName(bin, bak_name);
    KsObjBin* bak = findBin(bak_name);
    if (bak && (bak == bin || bak->map_count > 0))
        return;
    Ledger::unmap(bak, bak_name);
}

}  // namespace

void DocumentImpl::release() {
    forgetRevivable(*this);
    om_doc.buffer_status = 0;
    om_doc.target_status = 0;

    if (buffer_db)
        OmDocXnlListDelete(&om_doc);

    // Each hold goes back to the bin it was taken on; a hold whose bin left
    // memory is dropped, never given to a newcomer of the name.
    for (const auto& entry : referenced_bins) {
        KsObjBin* r = findBin(entry.first.c_str());
        if (!Ledger::giveBack(entry.second.hold, r, false, entry.first.c_str()))
            continue;
        if (r->map_count == 0) {
            unmapBackup(r);
            Ledger::unmap(r, OmNameGet(r));
        }
    }

    if (KgOg) {
        KgOg->target_bin = nullptr;
        KgOg->primary_bin = nullptr;
        KgOg->secondary_bin = nullptr;
        KgOg->aux_word = 0;
        KgOg->current_bin = KgOg->buffer_bin;
        KgOg->active_bin = KgOg->current_bin;
    }

    if (target_db && target_db->object()->map_count <= 1)
        unmapBackup(target_db->object());

    buffer_db.reset();
    target_db.reset();

    if (KgOm == &om_doc)
        KgOm = (KgOg == &om_doc) ? nullptr : KgOg;
    if (KgOg == &om_doc)
        KgOg = nullptr;
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
