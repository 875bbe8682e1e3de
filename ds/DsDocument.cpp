// Document: naming, binding and release, variables and flags, the transaction
// log, reference tracking and rename.
#include "DocumentSystem.h"

#include <bitset>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "DsDatabaseImpl.h"
#include "DsHolds.h"
#include "DsRegistry.h"
#include "DsRoles.h"
#include "KelmBase.h"
#include "KelmCore.h"
#include "KelmOm.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

namespace {

// How binding obtained a bin (buffer_status, target_status).
enum BinStatus : std::uint16_t {
    BinNew = 1,      // not located; the object manager created it
    BinLocated = 2,  // located in storage and adopted for this document
    BinMapped = 4    // already in the object manager's memory
};

// One referenced bin: the modify_count recorded for it, and the hold the
// document counts in it (none for the own target).
struct Reference {
    std::int32_t recorded = 0;
    Hold hold;
};

// Referenced bins by the name the bin bore when the entry was made.
using ReferenceMap = std::map<std::string, Reference, std::less<>>;

// The bin of that name in memory, or null. Bins are looked up afresh by
// name; no bin pointer is kept between calls.
KsObjBin* findBin(const char* binName) {
    KsObjBin* bin = nullptr;
    return OmBinPtr(binName, &bin) != 0 ? bin : nullptr;
}

// The session bin name and session file path the object manager derives
// from a document name.
void sessionNames(const char* name, char (&ses_name)[KELM_NAME_SIZE],
                  char (&ses_path)[KELM_NAME_SIZE]) {
    OmDocBufPath(name, ses_name, KELM_NAME_SIZE, ses_path, KELM_NAME_SIZE);
    ses_name[KELM_NAME_SIZE - 1] = '\0';
    ses_path[KELM_NAME_SIZE - 1] = '\0';
}

// The name of a bin's backup bin.
void backupName(KsObjBin* bin, char (&bak_name)[KELM_NAME_SIZE]) {
    OmBinBakBinName(bin, bak_name, KELM_NAME_SIZE);
    bak_name[KELM_NAME_SIZE - 1] = '\0';
}

}  // namespace

/// Private record of one document.
class DocumentImpl : public Impl<Document> {
public:
    DocumentImpl() { std::memset(&om_doc, 0, sizeof om_doc); }
    ~DocumentImpl() override {}

    bool assignName(const char* text);
    void bindDatabases();
    void release();
    bool rename(const char* newName);              // carries the bins to a new name, or refuses
    void storeName(std::string& stored) noexcept;  // takes it, keeping the registry in step

    Database* active_db = nullptr;        // the buffer database, not owned separately
    std::unique_ptr<Database> buffer_db;  // wraps the buffer bin
    Database* source_db = nullptr;        // never filled
    std::unique_ptr<Database> target_db;  // wraps the target bin
    Roles::Mark buffer_role;              // buffer_db's bin, as the library's buffer
    Roles::Mark target_role;              // target_db's bin, as the library's target
    bool rebuilding = false;              // a rebuild of the references is under way
    KsObjDoc om_doc;                      // the object manager's record
    std::string name;
    std::bitset<Variable::FlagSize> flags;
    Variable variables[Variable::NameSize];
    std::map<std::string, Variable, std::less<>> named_variables;
    ReferenceMap referenced_bins;
    std::deque<std::string> transactions;
};

// ---------------------------------------------------------------------------
// Naming, binding, release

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

// Obtains a bin by name: from memory, else located and adopted, else
// created. `adopt` and `create` are the buffer or target variants. A bin in
// memory that one of the library's Databases wraps in the other role (an
// ordinary bin under a session bin's name, which a rename may have given
// it, or the reverse) is not taken: the document goes without that bin
// rather than share it in two roles. The role comes from the library's own
// Databases; the object manager's record carries no mark the library reads.
template <class Create, class Adopt>
KsObjBin* obtainBin(const char* binName, Roles::Role otherRole, std::uint16_t& status,
                    Create create, Adopt adopt) {
    KsObjBin* bin = nullptr;
    if (OmBinPtr(binName, &bin) != 0) {
        if (Roles::wrappedAs(bin, otherRole))
            return nullptr;
        status |= BinMapped;
    } else if (OmBinLocate(binName, 0, &bin) != 0) {
        bin = nullptr;
        create(&bin);
        status |= BinNew;
    } else {
        adopt(bin);
        status |= BinLocated;
    }
    return bin;
}

}  // namespace

void DocumentImpl::bindDatabases() {
    char ses_name[KELM_NAME_SIZE] = {};
    char ses_path[KELM_NAME_SIZE] = {};
    sessionNames(name.c_str(), ses_name, ses_path);

    // Each role is recorded before its Database counts a holder, so that
    // running out of memory leaves no count behind.
    KsObjBin* b = obtainBin(
        ses_name, Roles::Role::Target, om_doc.buffer_status,
        [&](KsObjBin** out) { OmDocNewBuf(ses_path, out); },
        [](KsObjBin* bin) { OmDocBufInit(bin); });
    if (b) {
        assert(b->is_session == 1 && "must be a session bin!");
        Roles::Room room;
        buffer_role.set(b, Roles::Role::Buffer, room);
        buffer_db = std::make_unique<Database>(b, owner);
    }

    KsObjBin* t = obtainBin(
        name.c_str(), Roles::Role::Buffer, om_doc.target_status,
        [&](KsObjBin** out) { OmDocNewBin(name.c_str(), out); },
        [](KsObjBin* bin) { OmDocBinInit(bin); });
    if (t) {
        assert(t->is_session == 0 && "must not be a session bin!");
        Roles::Room room;
        target_role.set(t, Roles::Role::Target, room);
        target_db = std::make_unique<Database>(t, owner);
    }

    om_doc.current_bin = om_doc.buffer_bin = om_doc.active_bin = b;
    om_doc.primary_bin = om_doc.secondary_bin = om_doc.target_bin = t;
    active_db = buffer_db.get();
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
    OmBinUnMap(bak_name, 0);
}

}  // namespace

void DocumentImpl::release() {
    om_doc.buffer_status = 0;
    om_doc.target_status = 0;

    if (buffer_db)
        OmDocXnlListDelete(&om_doc);

    // Each hold goes back to the bin it was taken on; a hold whose bin left
    // memory is dropped, never given to a newcomer of the name.
    for (const auto& entry : referenced_bins) {
        KsObjBin* r = findBin(entry.first.c_str());
        if (!Holds::giveBack(entry.second.hold, r))
            continue;
        Holds::forget(r);
        if (r->map_count == 0) {
            unmapBackup(r);
            OmBinUnMap(OmNameGet(r), 0);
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

    active_db = nullptr;
    buffer_db.reset();
    target_db.reset();
    buffer_role.reset();
    target_role.reset();

    if (KgOm == &om_doc)
        KgOm = (KgOg == &om_doc) ? nullptr : KgOg;
    if (KgOg == &om_doc)
        KgOg = nullptr;
}

// ---------------------------------------------------------------------------
// Construction, identity, databases

Document Document::Global;

Document::Document(const char* name) {
    auto record = std::make_unique<DocumentImpl>();
    impl = record.get();
    if (name)
        impl->assignName(name);
    impl->om_doc.document = this;
    impl->owner = this;
    if (name)
        impl->bindDatabases();  // on failure `record` gives back every hold taken
    record.release();
}

Document::Document() : impl(nullptr) {
    auto record = std::make_unique<DocumentImpl>();
    record->name = "Session";
    record->om_doc.document = this;
    record->owner = this;
    impl = record.release();
}

Document::~Document() {
    impl->release();
    delete impl;
}

Document* Document::from(KsObjDoc* record) {
    return record ? record->document : nullptr;
}

KsObjDoc* Document::object() {
    return &impl->om_doc;
}

const char* Document::name() const {
    return impl->name.c_str();
}

bool Document::isModified() const {
    return impl->target_db && impl->target_db->isModified();
}

Database* Document::activeDatabase() const {
    return impl->active_db;
}

Database* Document::bufferDatabase() const {
    return impl->buffer_db.get();
}

Database* Document::sourceDatabase() const {
    return impl->source_db;
}

Database* Document::targetDatabase() const {
    return impl->target_db.get();
}

// ---------------------------------------------------------------------------
// Variables and flags

namespace {

bool validName(Variable::Name name) {
    return name > Variable::NameNone && name < Variable::NameSize;
}

// Named variables are looked up through a view of the caller's text, so
// that no key is built (and nothing allocated) unless an entry is created.
std::string_view keyOf(const char* name) {
    return std::string_view(name);
}

// Throws what the bit set throws for a position outside it, with the same
// text on every toolchain.
std::size_t flagBit(Variable::Flag flag) {
    auto bit = static_cast<std::size_t>(static_cast<unsigned>(flag));
    if (bit >= static_cast<std::size_t>(Variable::FlagSize))
        throw std::out_of_range("invalid bitset<N> position");
    return bit;
}

}  // namespace

Variable& Document::variable(Variable::Name name) {
    assert(name > Variable::NameNone && name < Variable::NameSize && "variable is not valid!");
    if (!validName(name)) {
        // No slot: hand out a scratch Variable, emptied at every such call.
        static Variable scratch;
        scratch.FreeContent();
        return scratch;
    }
    return impl->variables[name];
}

const Variable& Document::variable(Variable::Name name) const {
    assert(name > Variable::NameNone && name < Variable::NameSize && "variable is not valid!");
    static const Variable empty;
    return validName(name) ? impl->variables[name] : empty;
}

void Document::setVariable(Variable::Name name, const Variable& value) {
    assert(name > Variable::NameNone && name < Variable::NameSize && "variable is not valid!");
    if (validName(name))
        impl->variables[name] = value;  // copies first: storing a slot into itself keeps it
}

void Document::clearVariable(Variable::Name name) {
    assert(name > Variable::NameNone && name < Variable::NameSize && "variable is not valid!");
    if (validName(name))
        impl->variables[name].FreeContent();
}

const Variable& Document::variable(const char* name, const Variable& fallback) const {
    if (!name)
        return fallback;
    auto it = impl->named_variables.find(keyOf(name));
    return it == impl->named_variables.end() ? fallback : it->second;
}

void Document::setVariable(const char* name, const Variable& value) {
    if (!name)
        return;
    Variable copy(value);  // first, so that storing an entry into itself keeps it
    std::string_view key = keyOf(name);
    auto& map = impl->named_variables;
    auto it = map.lower_bound(key);
    if (it == map.end() || it->first != key)
        it = map.emplace_hint(it, std::string(key), Variable());
    it->second.swap(copy);  // `copy` destroys the previous value
}

void Document::clearVariable(const char* name) {
    if (!name)
        return;
    auto it = impl->named_variables.find(keyOf(name));
    if (it != impl->named_variables.end())
        it->second.FreeContent();
}

bool Document::hasVariable(const char* name) {
    return name && impl->named_variables.find(keyOf(name)) != impl->named_variables.end();
}

bool Document::hasFlag(Variable::Flag flag) const {
    assert(flag > Variable::FlagNone && flag < Variable::FlagSize && "flag is not valid!");
    return impl->flags.test(flagBit(flag));
}

void Document::setFlag(Variable::Flag flag, bool on) {
    assert(flag > Variable::FlagNone && flag < Variable::FlagSize && "flag is not valid!");
    impl->flags.set(flagBit(flag), on);
}

// ---------------------------------------------------------------------------
// Transaction log

void Document::addTransactionOp(char* op, char* arg) {
    if (!op)
        return;
    // Composed in place in one allocation of the final size.
    const std::size_t opLength = std::strlen(op);
    const std::size_t argLength = arg ? std::strlen(arg) : 0;
    std::string entry(opLength + (arg ? 6 + argLength : 0), '\0');
    char* out = &entry[0];
    std::memcpy(out, op, opLength);
    if (arg) {
        std::memcpy(out + opLength, "------", 6);
        std::memcpy(out + opLength + 6, arg, argLength);
    }
    impl->transactions.push_back(std::move(entry));
}

const char* Document::getAllTransactions() {
    static std::string result;  // shared by all documents; made once, thread-safely

    // The whole text is built before the log changes, so running out of
    // memory loses no entry. The result's own storage is reused when it is
    // large enough (then nothing can fail); otherwise the text is built in
    // new storage and the previous result stays as it was until it is done.
    std::size_t size = 0;
    for (const std::string& entry : impl->transactions)
        size += entry.size() + 2;
    std::string fresh;
    const bool reuse = result.capacity() >= size;
    if (!reuse)
        fresh.reserve(size);
    std::string& text = reuse ? result : fresh;
    text.clear();
    for (const std::string& entry : impl->transactions)
        text.append(entry).append("\r\n", 2);
    if (!reuse)
        result.swap(fresh);
    impl->transactions.clear();
    return result.c_str();
}

// ---------------------------------------------------------------------------
// Reference tracking and update

namespace {

// The current-target test: the document has a target database, the object
// manager has a target (OmTargIdx() >= 1), and the current record's target
// bin is this document's. Without a current record the test fails.
bool targetIsCurrent(const DocumentImpl& d) {
    if (!d.target_db)
        return false;
    if (OmTargIdx() < 1)
        return false;
    return KgOm && KgOm->target_bin == d.target_db->object();
}

// Whether an entry's bin has left memory, has been replaced by a newcomer
// of its name, or has been modified past its recorded count (signed
// comparison; a count that fell does not count).
bool referenceChanged(const ReferenceMap::value_type& entry) {
    KsObjBin* bin = findBin(entry.first.c_str());
    if (!bin)
        return true;
    if (entry.second.hold.bin && !Holds::current(entry.second.hold, bin))
        return true;
    return entry.second.recorded < bin->modify_count;
}

// Gives back the hold of every entry on the bin it was taken on; a stale
// hold (its bin left memory) is dropped. With `forget`, bins left without
// holds leave the ledger too; a rebuild keeps them there until it is done.
void giveBackHolds(ReferenceMap& entries, bool forget) {
    for (auto& entry : entries) {
        Hold& hold = entry.second.hold;
        if (!hold.bin)
            continue;
        if (!Holds::giveBack(hold, findBin(entry.first.c_str())))
            hold.generation = 0;  // stale: still tells that its bin is gone, never taken again
        else if (forget)
            Holds::forget(hold.bin);
    }
}

// Forgets the ledger's tallies of a map's bins that hold nothing any more,
// also when an exception leaves the rebuild that built the map.
class TalliesForgotten {
public:
    explicit TalliesForgotten(const ReferenceMap& entries) : entries_(entries) {}
    ~TalliesForgotten() { forgetNow(); }
    TalliesForgotten(const TalliesForgotten&) = delete;
    TalliesForgotten& operator=(const TalliesForgotten&) = delete;

    void forgetNow() {
        for (const auto& entry : entries_)
            Holds::forget(entry.second.hold.bin);
    }

private:
    const ReferenceMap& entries_;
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

// Takes the holds of `entries` again when an exception leaves a rebuild
// after it gave them back: each on the bin it was taken on, which the
// ledger still tallies, so nothing is allocated here.
class HoldsRestored {
public:
    explicit HoldsRestored(ReferenceMap& entries) : entries_(entries) {}
    ~HoldsRestored() {
        if (!armed_)
            return;
        for (auto& entry : entries_)
            if (entry.second.hold.bin && entry.second.hold.generation != 0)
                entry.second.hold = Holds::take(entry.second.hold.bin);
    }
    HoldsRestored(const HoldsRestored&) = delete;
    HoldsRestored& operator=(const HoldsRestored&) = delete;

    void dismiss() { armed_ = false; }

private:
    ReferenceMap& entries_;
    bool armed_ = true;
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
    giveBackHolds(d.referenced_bins, true);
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
    TalliesForgotten forgetFresh(fresh);  // after `restore` has run

    // The old holds go back first; they stay in the ledger, so that an
    // exception below can take them again without allocating.
    giveBackHolds(d.referenced_bins, false);
    HoldsRestored restore(d.referenced_bins);

    names.fetch();

    // Everything that allocates comes before the new holds are taken. A bin
    // is counted once, when its key is first inserted, so that a list
    // naming it twice leaves no count behind; the own target is not held.
    KsObjBin* own = d.target_db->object();
    KsBinName scratch;
    for (int i = 0, n = names.size(); i < n; ++i) {
        KsObjBin* bin = findBin(names.name(i, scratch));
        if (!bin)
            continue;
        auto inserted = fresh.try_emplace(OmNameGet(bin));
        Reference& entry = inserted.first->second;
        if (inserted.second && bin != own) {
            Holds::prepare(bin);
            entry.hold.bin = bin;  // taken below
        }
        entry.recorded = bin->modify_count;
    }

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
    for (auto& entry : fresh)
        if (entry.second.hold.bin)
            entry.second.hold = Holds::take(entry.second.hold.bin);
    restore.dismiss();
    for (const auto& entry : dropped) {
        KsObjBin* bin = findBin(entry.first.c_str());
        if (bin && unheldAndClean(bin))
            OmBinUnMap(OmNameGet(bin), 0);
    }

    d.referenced_bins.swap(fresh);
    forgetFresh.forgetNow();  // the old entries, now in `fresh`
    dropped.clear();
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
    if (held)
        *held = Holds::current(entry->second.hold, findBin(entry->first.c_str()));
    return entry->first.c_str();
}

// ---------------------------------------------------------------------------
// Rename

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

// Whether a bin other than `own` bears `binName` in memory.
bool borneByOther(const char* binName, const KsObjBin* own) {
    KsObjBin* there = findBin(binName);
    return there && there != own;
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
    if (moveBuffer) {
        sessionNames(newName, ses_name, ses_path);
        if (borneByOther(ses_name, b))
            return false;
    }

    // The target bin takes the new name as the object manager stores it.
    // The own buffer bin, when it moves, leaves that name first. Renamed in
    // place, the document's own data must not take the name of another bin
    // in memory: that refuses the rename. Handed over, the document takes
    // the bin in memory of the new name as binding would, unless one of the
    // library's Databases wraps it as a buffer.
    char target_name[KELM_NAME_SIZE] = {};
    storedBinName(newName, target_name);
    const char* targetOld = t ? OmNameGet(t) : nullptr;  // read before anything is renamed
    const bool moveTarget = t && std::strcmp(targetOld, target_name) != 0;
    const bool inPlace = moveTarget && t->map_count == 1;
    KsObjBin* bearer = nullptr;
    if (moveTarget) {
        if (moveBuffer && std::strcmp(ses_name, target_name) == 0)
            return false;
        bearer = findBin(target_name);
        if (moveBuffer && bearer == b)
            bearer = nullptr;
        if (bearer && (inPlace || Roles::wrappedAs(bearer, Roles::Role::Buffer)))
            return false;
    }
    std::optional<Roles::Room> targetRoom;
    if (moveTarget && !inPlace)
        targetRoom.emplace();

    // A reference entry for the own target: renamed in place, it follows
    // the bin to its new name (left under the old one it would name
    // whatever bin bears that name later); handed over, the old target
    // becomes a referenced bin that this document holds.
    auto ownEntry = t ? referenced_bins.find(targetOld) : referenced_bins.end();
    std::string ownKey;
    if (moveTarget && ownEntry != referenced_bins.end()) {
        if (inPlace)
            ownKey.assign(target_name);
        else
            Holds::prepare(t);
    }

    // The backup bin under the target's name before the rename.
    char bak_name[KELM_NAME_SIZE] = {};
    KsObjBin* k = nullptr;
    if (moveTarget) {
        backupName(t, bak_name);
        OmBinPtr(bak_name, &k);
    }

    // Nothing below allocates or refuses.
    if (moveBuffer) {
        OmBinFileClose(b, 1);
        OmBinRemove(OmNameGet(b), 0);
        OmNameSet(b, ses_name);
        KrStrCpy(b->buffer_path, ses_path, KELM_NAME_SIZE);
        OmBinMap(b);
        OmBinFileOpen(b, 1);
    }
    if (!moveTarget) {
        storeName(stored);
        return true;
    }

    if (inPlace) {
        // Only holder: the same record under the new name.
        OmBinRemove(OmNameGet(t), 0);
        OmNameSet(t, target_name);
        OmBinMap(t);
        if (t->root_sync != 0 && KgOmNameSync != 0)
            OmRootSync(newName, t);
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
            om_doc.target_status |= BinNew;
        } else {
            OmDocBinInit(n);
            om_doc.target_status |= BinLocated;
        }
        if (n) {
            Holds::observe(n);
            ++n->map_count;
            om_doc.target_bin = n;
            repoint(om_doc.primary_bin, t, n);
            repoint(om_doc.secondary_bin, t, n);
            repoint(om_doc.active_bin, t, n);
            target_db->impl->bin = n;
            target_role.move(n, *targetRoom);
            // The entry of the old target, which held nothing, now holds it.
            // An entry that holds n keeps its hold until it is given back.
            if (ownEntry != referenced_bins.end() && !ownEntry->second.hold.bin)
                ownEntry->second.hold = Holds::take(t);
        } else {
            // No bin for the new name: t stays the target, so it keeps this
            // document's hold (release gives it back exactly once), and the
            // room made for a reference hold on it goes unused.
            ++t->map_count;
            Holds::forget(t);
        }
    }

    // Re-key a backup bin in memory under the backup name t has now, unless
    // the library holds it (another document's target, or a referenced bin)
    // or a bin in memory bears that name already (t itself, when the name
    // is too long for the backup suffix).
    if (k && k != t && k->map_count == 0) {
        char new_bak[KELM_NAME_SIZE] = {};
        backupName(t, new_bak);
        if (std::strcmp(new_bak, bak_name) != 0 && !findBin(new_bak)) {
            OmBinRemove(bak_name, 0);
            OmNameSet(k, new_bak);
            OmBinMap(k);
        }
    }

    storeName(stored);
    return true;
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
