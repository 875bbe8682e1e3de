// Document: rename, carrying the bins to the new name.
#include "DocumentSystem.h"

#include <cstring>
#include <string>

#include "DsBinNames.h"
#include "DsDatabaseImpl.h"
#include "DsDocumentImpl.h"
#include "DsLedger.h"
#include "DsRegistry.h"
#include "KelmCore.h"
#include "KelmOm.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

namespace {

// Points a record field at `to` when, and only when, it holds `from`.
void repoint(KsObjBin*& field, KsObjBin* from, KsObjBin* to) {
    if (field == from)
        field = to;
}

// A name as the object manager stores a bin's name: cut to 255 bytes.
void storedBinName(const char* name, char (&stored)[KELM_NAME_SIZE]) {
    std::size_t length = std::strlen(name);
    if (length > KELM_NAME_SIZE - 1)
        length = KELM_NAME_SIZE - 1;
    std::memcpy(stored, name, length);
    stored[length] = '\0';
}

}  // namespace

bool DocumentImpl::rename(const char* newName) {
    // Everything rename allocates is made before its first platform call
    // that changes anything, so that running out of memory leaves the
    // document, its bins and its holds exactly as they were.
    std::string stored(newName);

    // A document without one of its databases (the session document, or a
    // bin that binding did not obtain) skips that bin's steps.
    KsObjBin* b = buffer_db ? buffer_db->object() : nullptr;
    KsObjBin* t = target_db ? target_db->object() : nullptr;

    // The buffer bin follows the new name only when this document alone
    // holds it; a shared one keeps its name, path and open file.
    const bool moveBuffer = b && b->map_count == 1;
    char ses_name[KELM_NAME_SIZE] = {};
    char ses_path[KELM_NAME_SIZE] = {};
    KsObjBin* sessionBearer = nullptr;
    if (moveBuffer) {
        sessionNames(newName, ses_name, ses_path);
        sessionBearer = findBin(ses_name);
    }

    // The target bin takes the new name as the object manager stores it.
    char target_name[KELM_NAME_SIZE] = {};
    storedBinName(newName, target_name);
    const char* targetOld = t ? OmNameGet(t) : nullptr;  // read before anything is renamed
    const bool moveTarget = t && std::strcmp(targetOld, target_name) != 0;
    const bool inPlace = moveTarget && t->map_count == 1;

    // The buffer's new session name must be free, but for the own target
    // when that leaves the name in the same rename (renamed first, then).
    const bool targetFirst = moveBuffer && sessionBearer && sessionBearer == t && inPlace;
    if (moveBuffer && sessionBearer && sessionBearer != b && !targetFirst)
        return false;

    // Renamed in place, the document's own data must not take the name of
    // another bin in memory: that refuses the rename. Handed over, the
    // document takes the bin in memory of the new name as binding would,
    // unless the library obtained that bin as a buffer (then it refuses).
    // The own buffer bin, when it moves first, leaves that name first.
    KsObjBin* bearer = nullptr;
    if (moveTarget) {
        if (moveBuffer && std::strcmp(ses_name, target_name) == 0)
            return false;
        bearer = findBin(target_name);
        if (bearer == b && moveBuffer) {
            if (targetFirst)
                return false;  // the two would swap names
            bearer = nullptr;
        }
        if (bearer && (inPlace || Ledger::roleOf(bearer, target_name) == Ledger::Role::Buffer))
            return false;
        if (!inPlace)
            Ledger::reserve(2);  // the new target's record, and the old one's reference hold
    }

    // A reference entry for the own target: renamed in place, it follows
    // the bin to its new name (left under the old one it would name
    // whatever bin bears that name later); handed over, the old target
    // becomes a referenced bin that this document holds.
    auto ownEntry = t ? referenced_bins.find(targetOld) : referenced_bins.end();
    // An entry of that name made on another record (whose hold went stale
    // when that record lost the name) is not the own target's.
    if (ownEntry != referenced_bins.end() && ownEntry->second.hold.bin &&
        ownEntry->second.hold.bin != t)
        ownEntry = referenced_bins.end();
    std::string ownKey;
    if (moveTarget && ownEntry != referenced_bins.end() && inPlace)
        ownKey.assign(target_name);

    // The backup bin under the target's name before the rename.
    char bak_name[KELM_NAME_SIZE] = {};
    KsObjBin* k = nullptr;
    if (moveTarget) {
        backupName(t, bak_name);
        OmBinPtr(bak_name, &k);
    }

    // Nothing below allocates or refuses.
    const auto renameBuffer = [&] {
        OmBinFileClose(b, 1);
        OmBinRemove(OmNameGet(b), 0);
        OmNameSet(b, ses_name);
        Ledger::renamed(b, ses_name);
        reviveHolds(b, ses_name);
        KrStrCpy(b->buffer_path, ses_path, KELM_NAME_SIZE);
        OmBinMap(b);
        OmBinFileOpen(b, 1);
    };
    if (moveBuffer && !targetFirst)
        renameBuffer();
    if (!moveTarget) {
        storeName(stored);
        return true;
    }

    if (inPlace) {
        // Only holder: the same record under the new name.
        OmBinRemove(OmNameGet(t), 0);
        OmNameSet(t, target_name);
        Ledger::renamed(t, target_name);
        reviveHolds(t, target_name);
        OmBinMap(t);
        if (t->root_sync != 0 && KgOmNameSync != 0)
            OmRootSync(newName, t);
        if (targetFirst)
            renameBuffer();
        if (ownEntry != referenced_bins.end()) {
            auto entry = referenced_bins.extract(ownEntry);
            entry.key().swap(ownKey);
            referenced_bins.insert(std::move(entry));  // a stale entry of that name stays
        }
    } else {
        // Shared: leave t to its other holders, reopened from its reopen
        // path, and take the bin of the new name.
        --t->map_count;
        OmBinFileClose(t, 1);
        KrStrCpy(t->source_path, t->reopen_path, KELM_NAME_SIZE);
        OmBinFileOpen(t, 1);
        KsObjBin* n = bearer;
        if (n) {
            om_doc.target_status |= BinMapped;
        } else if (OmBinLocate(newName, 0, &n) != 0) {
            n = nullptr;
            OmDocNewBin(newName, &n);
            Ledger::arrived(n);
            om_doc.target_status |= BinNew;
        } else {
            OmDocBinInit(n);
            Ledger::arrived(n);
            om_doc.target_status |= BinLocated;
        }
        if (n) {
            Ledger::observe(n);
            ++n->map_count;
            Ledger::claim(n, Ledger::Role::Target, target_name);
            om_doc.target_bin = n;
            repoint(om_doc.primary_bin, t, n);
            repoint(om_doc.secondary_bin, t, n);
            repoint(om_doc.active_bin, t, n);
            target_db->impl->bin = n;
            holdAsOwnTarget(n);
            // The entry of the old target, which held nothing, now holds it.
            if (ownEntry != referenced_bins.end() && !ownEntry->second.hold.bin)
                ownEntry->second.hold = Ledger::take(t, targetOld);
        } else {
            // No bin for the new name: t stays the target, so it keeps this
            // document's hold (release gives it back exactly once).
            ++t->map_count;
        }
    }

    // Re-key a backup bin in memory under the backup name t has now, unless
    // the library holds it (another document's target, or a referenced bin,
    // also one whose hold a running rebuild gave back for now) or a bin in
    // memory bears that name already (t itself, when the name is too long
    // for the backup suffix).
    if (k && k != t && k->map_count == 0 && !Ledger::tracked(k)) {
        char new_bak[KELM_NAME_SIZE] = {};
        backupName(t, new_bak);
        if (std::strcmp(new_bak, bak_name) != 0 && !findBin(new_bak)) {
            OmBinRemove(bak_name, 0);
            OmNameSet(k, new_bak);
            Ledger::renamed(k, new_bak);
            reviveHolds(k, new_bak);
            OmBinMap(k);
        }
    }

    storeName(stored);
    return true;
}

void DocumentImpl::holdAsOwnTarget(KsObjBin* target) noexcept {
    // The own target is never counted as a reference: an entry that holds
    // the bin that has just become the target gives its hold back. An entry
    // whose hold a running rebuild has given back already is left to it.
    for (auto& entry : referenced_bins) {
        Reference& reference = entry.second;
        if (reference.hold.bin != target || reference.given_back)
            continue;
        if (Ledger::giveBack(reference.hold, findBin(entry.first.c_str()), rebuilding,
                             entry.first.c_str()))
            reference.hold = Ledger::Hold();
    }
}

void DocumentImpl::storeName(std::string& stored) noexcept {
    // A listed document's index entry views its name: it is taken out while
    // the name changes and put back under the new one.
    Registry* registry = processRegistry();
    if (registry)
        registry->unlinkName(owner);
    name.swap(stored);
    if (registry)
        registry->relinkName(owner);
}

bool Document::rename(const char* newName) {
    if (!newName || impl->name == newName)
        return false;
    return impl->rename(newName);
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
