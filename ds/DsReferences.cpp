// Document: reference tracking and update.
#include "DocumentSystem.h"

#include <cstring>
#include <iterator>

#include "DsBinNames.h"
#include "DsDocumentImpl.h"
#include "DsLedger.h"
#include "KelmBase.h"
#include "KelmCore.h"
#include "KelmOm.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

namespace {

// The first of the documents that may have revivable entries, linked
// through their records; few, and only after a rebuild's lister renamed a
// referenced bin and threw.
DocumentImpl* firstRevivable = nullptr;

// The current-target test: the document has a target database, the object
// manager has a target (OmTargIdx() >= 1), and the current record's target
// bin is this document's. Without a current record the test fails.
bool targetIsCurrent(const DocumentImpl& d) {
    if (!d.target_db)
        return false;
    if (OmTargIdx() < 1)
        return false;
    return KgOm && KgOm->target_bin == d.targetBin();
}

// Whether an entry's bin has left memory, has been replaced by a newcomer
// of its name, or has been modified past its recorded count (signed
// comparison; a count that fell does not count).
bool referenceChanged(const ReferenceMap::value_type& entry) {
    KsObjBin* bin = findBin(entry.first.c_str());
    if (!bin)
        return true;
    if (entry.second.hold.bin && !Ledger::current(entry.second.hold, bin))
        return true;
    return entry.second.recorded < bin->modify_count;
}

// Forgets the ledger's records of a map's bins that hold nothing any more,
// also when an exception leaves the rebuild that built the map.
template <class Entries>
class RecordsForgotten {
public:
    explicit RecordsForgotten(const Entries& entries) : entries_(entries) {}
    ~RecordsForgotten() { forgetNow(); }
    RecordsForgotten(const RecordsForgotten&) = delete;
    RecordsForgotten& operator=(const RecordsForgotten&) = delete;

    void forgetNow() {
        for (const auto& entry : entries_)
            Ledger::forget(entry.second.hold.bin);
    }

private:
    const Entries& entries_;
};

// Switches the object manager's tolerance of bad bins on for its lifetime
// and restores the setting it replaced.
class BadBinsIgnored {
public:
    BadBinsIgnored() : previous_(OmDocXnIgnoreBadBin(1)) {}
    ~BadBinsIgnored() { OmDocXnIgnoreBadBin(previous_); }
    BadBinsIgnored(const BadBinsIgnored&) = delete;
    BadBinsIgnored& operator=(const BadBinsIgnored&) = delete;

private:
    int previous_;
};

// Switches the core library's error reporting off for its lifetime.
class ErrorsDisabled {
public:
    ErrorsDisabled() { KrErrDisable(); }
    ~ErrorsDisabled() { KrErrEnable(); }
    ErrorsDisabled(const ErrorsDisabled&) = delete;
    ErrorsDisabled& operator=(const ErrorsDisabled&) = delete;
};

// Owns the name array that the referenced-bins lister hands out and frees
// it with KrMemFree.
class ListedNames {
public:
    ListedNames() = default;
    ~ListedNames() { free(); }
    ListedNames(const ListedNames&) = delete;
    ListedNames& operator=(const ListedNames&) = delete;

    /// Asks the application for the bins that the current document
    /// references, with error reporting switched off around the lister.
    void fetch() {
        ErrorsDisabled quiet;
        auto lister = reinterpret_cast<KsRefBinLister>(
            Ap::Base::instance()->function(Ap::Function::ReferencedBins));
        if (lister)
            lister(&count_, &names_);
    }
    /// Entries in the list; 0 for a negative count or a missing array.
    int size() const { return names_ ? (count_ > 0 ? count_ : 0) : 0; }
    /// The i-th name; an entry without a terminating NUL is cut to 255
    /// bytes in `scratch`.
    const char* name(int i, KsBinName& scratch) const {
        const char* entry = names_[i];
        if (std::memchr(entry, '\0', KELM_NAME_SIZE))
            return entry;
        std::memcpy(scratch, entry, KELM_NAME_SIZE - 1);
        scratch[KELM_NAME_SIZE - 1] = '\0';
        return scratch;
    }
    void free() {
        if (names_) {
            KrMemFree(&names_);
            names_ = nullptr;
        }
    }

private:
    int count_ = 0;
    KsBinName* names_ = nullptr;
};

// The old holds of a rebuild: given back before the application is asked,
// taken again when an exception leaves the rebuild, but only on a bin that
// still bears the entry's name, is the record the hold was taken on (no
// newcomer at its address) and is not the document's own target now. The
// ledger keeps the records meanwhile, so nothing is allocated here.
class OldHolds {
public:
    explicit OldHolds(DocumentImpl& d) : d_(d) {
        for (auto& entry : d_.referenced_bins) {
            Ledger::Hold& hold = entry.second.hold;
            if (!hold.bin)
                continue;
            if (Ledger::giveBack(hold, findBin(entry.first.c_str()), true, entry.first.c_str()))
                entry.second.given_back = true;
            else
                hold.generation = 0;  // stale already
        }
    }
    ~OldHolds() {
        if (!restore_)
            return;
        KsObjBin* own = d_.targetBin();
        for (auto& entry : d_.referenced_bins) {
            Reference& reference = entry.second;
            if (!reference.given_back)
                continue;
            reference.given_back = false;
            KsObjBin* found = findBin(entry.first.c_str());
            if (found == own) {
                reference.hold = Ledger::Hold();  // the own target is never held
                continue;
            }
            const Ledger::Hold taken = Ledger::retake(reference.hold, found, entry.first.c_str());
            if (taken.generation == 0 && found != reference.hold.bin && reference.hold.generation) {
                // Renamed away meanwhile: held again if the name comes back.
                reference.revivable = reference.hold.generation;
                DocumentImpl::noteRevivable(d_);
            }
            reference.hold = taken;
        }
    }
    OldHolds(const OldHolds&) = delete;
    OldHolds& operator=(const OldHolds&) = delete;

    /// The rebuild replaces the old entries: the holds the application's
    /// lister made them take meanwhile (a rename that handed the own target
    /// over) go back too, and nothing is taken again.
    void replaced() noexcept {
        restore_ = false;
        for (auto& entry : d_.referenced_bins) {
            Reference& reference = entry.second;
            if (!reference.given_back && reference.hold.bin && reference.hold.generation != 0 &&
                !Ledger::giveBack(reference.hold, findBin(entry.first.c_str()), true,
                                  entry.first.c_str()))
                reference.hold.generation = 0;
            reference.given_back = false;
        }
    }

private:
    DocumentImpl& d_;
    bool restore_ = true;
};

// A referenced-bins lister may call update() on the document whose rebuild
// asked it. That rebuild has given back the holds of the entries it is about
// to replace, so a nested release or rebuild of them would give back or drop
// holds twice: both passes are skipped while a rebuild of the document runs.
// The check and the snapshot only read the entries and run as usual.
class RebuildUnderWay {
public:
    explicit RebuildUnderWay(DocumentImpl& d) : flag_(d.rebuilding) { flag_ = true; }
    ~RebuildUnderWay() { flag_ = false; }
    RebuildUnderWay(const RebuildUnderWay&) = delete;
    RebuildUnderWay& operator=(const RebuildUnderWay&) = delete;

private:
    bool& flag_;
};

void releaseReferences(DocumentImpl& d) {
    if (d.rebuilding || !targetIsCurrent(d))
        return;
    // Nothing is unmapped here: a bin whose last hold went stays in memory
    // with no holder, and the ledger keeps its role while it is there.
    for (const auto& entry : d.referenced_bins) {
        KsObjBin* found = findBin(entry.first.c_str());
        if (Ledger::giveBack(entry.second.hold, found, false, entry.first.c_str()) &&
            found->map_count == 0)
            Ledger::leftUnheld(found);
    }
    d.referenced_bins.clear();
}

void checkReferences(DocumentImpl& d) {
    for (const auto& entry : d.referenced_bins) {
        if (referenceChanged(entry)) {
            BadBinsIgnored tolerant;
            OmDocXnlListDelete(&d.om_doc);
            return;
        }
    }
}

// Whether the dropped bin may be unmapped: nobody holds it and neither it
// nor its root is modified.
bool unheldAndClean(KsObjBin* bin) {
    if (bin->map_count != 0 || OmBinModified(OmNameGet(bin)) != 0)
        return false;
    int rootFlag = 0;
    return OmBinRootModified(bin, &rootFlag) == 0 && rootFlag == 0;
}

void rebuildReferences(DocumentImpl& d) {
    if (d.rebuilding || !targetIsCurrent(d))
        return;
    const RebuildUnderWay underWay(d);

    ListedNames names;  // declared first: freed on every way out
    ReferenceMap fresh;
    ReferenceMap dropped;
    RecordsForgotten<LazyMap<ReferenceMap>> forgetOld(d.referenced_bins);  // after `old` has run
    RecordsForgotten<ReferenceMap> forgetFresh(fresh);

    // The old holds go back first; an exception below takes them again.
    OldHolds old(d);

    // The lister is host code: it may delete, rename or create documents,
    // unmap bins or update other documents before it answers or throws. Its
    // own document is not deleted meanwhile (the registry refuses), so `d`
    // stays valid; everything else is read afresh after it answered.
    names.fetch();

    // Everything that allocates comes before the new holds are taken. A bin
    // is counted once, when its key is first inserted, so that a list
    // naming it twice leaves no count behind; the own target is not held.
    KsObjBin* own = d.targetBin();
    KsBinName scratch;
    std::size_t newHolds = 0;
    for (int i = 0, n = names.size(); i < n; ++i) {
        KsObjBin* bin = findBin(names.name(i, scratch));
        if (!bin)
            continue;
        auto inserted = fresh.try_emplace(OmNameGet(bin));
        Reference& entry = inserted.first->second;
        if (inserted.second && bin != own) {
            entry.hold.bin = bin;  // taken below
            ++newHolds;
        }
        entry.recorded = bin->modify_count;
    }
    Ledger::reserve(newHolds);
    d.referenced_bins.reserve();

    // One merge walk in key order: the old entries whose key is not in the
    // new map, appended in order.
    const auto less = fresh.key_comp();
    auto next = fresh.begin();
    for (const auto& entry : d.referenced_bins) {
        while (next != fresh.end() && less(next->first, entry.first))
            ++next;
        if (next == fresh.end() || less(entry.first, next->first))
            dropped.emplace_hint(dropped.end(), entry);
    }

    // Nothing below fails.
    old.replaced();
    for (auto& entry : fresh)
        if (entry.second.hold.bin)
            entry.second.hold = Ledger::take(entry.second.hold.bin, entry.first.c_str());
    // A modified bin stays with no holder; the ledger keeps its role.
    for (const auto& entry : dropped) {
        KsObjBin* bin = findBin(entry.first.c_str());
        if (bin && unheldAndClean(bin))
            Ledger::unmap(bin, OmNameGet(bin));
        else if (bin && bin->map_count == 0)
            Ledger::leftUnheld(bin);
    }

    d.referenced_bins.adopt(fresh);
    dropped.clear();
    forgetFresh.forgetNow();  // the old entries, now in `fresh`
    fresh.clear();
    names.free();
}

void snapshotReferences(DocumentImpl& d) {
    for (auto& entry : d.referenced_bins) {
        if (KsObjBin* bin = findBin(entry.first.c_str()))
            entry.second.recorded = bin->modify_count;
    }
}

}  // namespace

void DocumentImpl::noteRevivable(DocumentImpl& d) noexcept {
    if (d.revivable_noted)
        return;
    d.next_revivable = firstRevivable;
    firstRevivable = &d;
    d.revivable_noted = true;
}

void DocumentImpl::forgetRevivable(const DocumentImpl& d) noexcept {
    if (!d.revivable_noted)
        return;
    for (DocumentImpl** link = &firstRevivable; *link; link = &(*link)->next_revivable) {
        if (*link == &d) {
            *link = d.next_revivable;
            return;
        }
    }
}

void DocumentImpl::reviveHolds(KsObjBin* bin, const char* binName) noexcept {
    for (DocumentImpl* noted = firstRevivable; noted; noted = noted->next_revivable) {
        DocumentImpl& d = *noted;
        auto entry = d.referenced_bins.find(binName);
        if (entry == d.referenced_bins.end())
            continue;
        Reference& reference = entry->second;
        if (!reference.revivable || reference.hold.bin != bin || bin == d.targetBin())
            continue;
        const Ledger::Hold revived{bin, reference.revivable};
        const Ledger::Hold taken = Ledger::retake(revived, bin, binName);
        if (taken.generation != 0) {
            reference.hold = taken;
            reference.revivable = 0;
        }
    }
}

bool Document::update(int flags) {
    if (flags & UpdateRelease)
        releaseReferences(*impl);
    if (flags & UpdateCheckModified)
        checkReferences(*impl);
    if (flags & UpdateRebuild)
        rebuildReferences(*impl);
    if (flags & UpdateSnapshot)
        snapshotReferences(*impl);
    return true;
}

bool Document::isReferencedModified() const {
    for (const auto& entry : impl->referenced_bins) {
        if (referenceChanged(entry))
            return true;
    }
    return false;
}

int Document::referencedCount() const {
    return static_cast<int>(impl->referenced_bins.size());
}

const char* Document::referencedBin(int index, bool* held) const {
    if (index < 0 || index >= referencedCount())
        return nullptr;
    auto entry = std::next(impl->referenced_bins.begin(), index);
    // A hold a running rebuild gave back for now is not counted, whoever
    // else holds the bin.
    if (held)
        *held = !entry->second.given_back &&
                Ledger::current(entry->second.hold, findBin(entry->first.c_str()));
    return entry->first.c_str();
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
