#include <cassert>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "DocumentSystem.h"
#include "DsDatabaseImpl.h"
#include "KelmBase.h"
#include "KelmCore.h"
#include "KelmOm.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

namespace {

// How binding obtained a bin (buffer_status, target_status).
enum BinStatus : std::uint16_t {
    BinNew = 1,       // not located; the object manager created it
    BinLocated = 2,   // located in storage and adopted for this document
    BinMapped = 4     // already in the object manager's memory
};

}  // namespace

/// Private record of one document.
class DocumentImpl : public Impl<Document> {
public:
    DocumentImpl() { std::memset(&om_doc, 0, sizeof om_doc); }
    ~DocumentImpl() override {}

    bool assignName(const char* text);
    void bindDatabases();
    void release();

    Database* active_db = nullptr;        // the buffer database, not owned separately
    std::unique_ptr<Database> buffer_db;  // wraps the buffer bin
    Database* source_db = nullptr;        // never filled
    std::unique_ptr<Database> target_db;  // wraps the target bin
    KsObjDoc om_doc;                      // the object manager's record
    std::string name;
    std::bitset<Variable::FlagSize> flags;
    Variable variables[Variable::NameSize];
    std::map<std::string, Variable, std::less<>> named_variables;
    std::map<std::string, std::int32_t> referenced_bins;  // bin name -> recorded modify_count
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
// created. `adopt` and `create` are the buffer or target variants.
template <class Create, class Adopt>
KsObjBin* obtainBin(const char* binName, std::uint16_t& status, Create create, Adopt adopt) {
    KsObjBin* bin = nullptr;
    if (OmBinPtr(binName, &bin) != 0) {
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
    OmDocBufPath(name.c_str(), ses_name, KELM_NAME_SIZE, ses_path, KELM_NAME_SIZE);
    ses_name[KELM_NAME_SIZE - 1] = '\0';
    ses_path[KELM_NAME_SIZE - 1] = '\0';

    KsObjBin* b = obtainBin(
        ses_name, om_doc.buffer_status, [&](KsObjBin** out) { OmDocNewBuf(ses_path, out); },
        [](KsObjBin* bin) { OmDocBufInit(bin); });
    if (b) {
        assert(b->is_session == 1 && "must be a session bin!");
        buffer_db = std::make_unique<Database>(b, owner);
    }

    KsObjBin* t = obtainBin(
        name.c_str(), om_doc.target_status,
        [&](KsObjBin** out) { OmDocNewBin(name.c_str(), out); },
        [](KsObjBin* bin) { OmDocBinInit(bin); });
    if (t) {
        assert(t->is_session == 0 && "must not be a session bin!");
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
    OmBinBakBinName(bin, bak_name, KELM_NAME_SIZE);
    bak_name[KELM_NAME_SIZE - 1] = '\0';
    KsObjBin* bak = nullptr;
    if (OmBinPtr(bak_name, &bak) != 0 && bak && (bak == bin || bak->map_count > 0))
        return;
    OmBinUnMap(bak_name, 0);
}

}  // namespace

void DocumentImpl::release() {
    om_doc.buffer_status = 0;
    om_doc.target_status = 0;

    if (buffer_db)
        OmDocXnlListDelete(&om_doc);

    if (target_db) {
        KsObjBin* own = target_db->object();
        for (const auto& entry : referenced_bins) {
            KsObjBin* r = nullptr;
            if (OmBinPtr(entry.first.c_str(), &r) == 0 || !r || r == own)
                continue;
            if (--r->map_count == 0) {
                unmapBackup(r);
                OmBinUnMap(OmNameGet(r), 0);
            }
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

}  // namespace

Variable& Document::variable(Variable::Name name) {
    assert(validName(name) && "variable is not valid!");
    if (!validName(name)) {
        static thread_local Variable scratch;
        scratch.FreeContent();
        return scratch;
    }
    return impl->variables[name];
}

const Variable& Document::variable(Variable::Name name) const {
    assert(validName(name) && "variable is not valid!");
    static const Variable empty;
    return validName(name) ? impl->variables[name] : empty;
}

void Document::setVariable(Variable::Name name, const Variable& value) {
    assert(validName(name) && "variable is not valid!");
    if (validName(name))
        impl->variables[name] = value;
}

void Document::clearVariable(Variable::Name name) {
    assert(validName(name) && "variable is not valid!");
    if (validName(name))
        impl->variables[name].FreeContent();
}

const Variable& Document::variable(const char* name, const Variable& fallback) const {
    if (!name)
        return fallback;
    auto it = impl->named_variables.find(name);
    return it == impl->named_variables.end() ? fallback : it->second;
}

void Document::setVariable(const char* name, const Variable& value) {
    if (!name)
        return;
    Variable copy(value);
    auto it = impl->named_variables.find(name);
    if (it == impl->named_variables.end())
        it = impl->named_variables.emplace(std::string(name), Variable()).first;
    it->second.swap(copy);
}

void Document::clearVariable(const char* name) {
    if (!name)
        return;
    auto it = impl->named_variables.find(name);
    if (it != impl->named_variables.end())
        it->second.FreeContent();
}

bool Document::hasVariable(const char* name) {
    return name && impl->named_variables.find(name) != impl->named_variables.end();
}

bool Document::hasFlag(Variable::Flag flag) const {
    assert(flag > Variable::FlagNone && flag < Variable::FlagSize && "flag is not valid!");
    return impl->flags.test(static_cast<std::size_t>(static_cast<unsigned>(flag)));
}

void Document::setFlag(Variable::Flag flag, bool on) {
    assert(flag > Variable::FlagNone && flag < Variable::FlagSize && "flag is not valid!");
    impl->flags.set(static_cast<std::size_t>(static_cast<unsigned>(flag)), on);
}

// ---------------------------------------------------------------------------
// Transaction log

void Document::addTransactionOp(char* op, char* arg) {
    if (!op)
        return;
    std::string entry(op);
    if (arg) {
        entry += "------";
        entry += arg;
    }
    impl->transactions.push_back(std::move(entry));
}

const char* Document::getAllTransactions() {
    static std::string result;
    std::string collected;
    for (const std::string& entry : impl->transactions) {
        collected += entry;
        collected += "\r\n";
    }
    result.swap(collected);
    impl->transactions.clear();
    return result.c_str();
}

// ---------------------------------------------------------------------------
// Reference tracking and update

bool Document::update(int /*flags*/) {
    return true;
}

bool Document::isReferencedModified() const {
    return false;
}

// ---------------------------------------------------------------------------
// Rename

bool Document::rename(const char* newName) {
    if (!newName || impl->name == newName)
        return false;
    impl->name = newName;
    return true;
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
