#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "CurrentDocumentScope.h"
#include "DocumentSystem.h"
#include "DsStricmp.h"
#include "KelmBase.h"
#include "KelmCore.h"
#include "KelmOm.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

namespace {

using Signal = boost::signals2::signal<void(Document*)>;

// The action of every registry scope, on the way in and out.
void makeCurrent(KsObjDoc* record) {
    KgOm = record;
}

// Appends a value to a stack for the guard's lifetime. Guards nest strictly
// (they live on the call stack), so the value is always the last entry.
template <class T>
class StackEntry {
public:
    StackEntry(std::vector<T>& stack, T value) : stack_(stack) { stack_.push_back(value); }
    StackEntry(const StackEntry&) = delete;
    StackEntry& operator=(const StackEntry&) = delete;
    ~StackEntry() { stack_.pop_back(); }

private:
    std::vector<T>& stack_;
};

}  // namespace

/// Private record of the System: the registry's list of documents and the
/// bookkeeping that keeps listeners that call back into the registry safe.
class SystemImpl : public Impl<System> {
public:
    ~SystemImpl() override {}

    /// Position of the first listed document named \p name (ignoring case),
    /// or documents.size(); null finds nothing.
    std::size_t find(const char* name) const;
    /// Whether a listed document other than \p renamed has bins that would
    /// bear the same names as those of \p name once the object manager cuts
    /// them to 255 bytes.
    bool cutNameTaken(const char* name, const Document* renamed) const;
    /// Whether a pair of signals about \p doc is running; such a document is
    /// not deleted until the pair is over.
    bool isAnnounced(const Document* doc) const;
    /// Makes room for one more announcement, so that announce() then
    /// allocates nothing of its own before the first emission.
    void reserveAnnouncement();
    /// Emits \p first, then \p second, with \p doc current.
    void announce(Document* doc, Signal& first, Signal& second);
    /// Unlists and deletes \p doc. Running scopes that would restore its
    /// record restore KgOg instead, as deleting the current document does.
    void destroy(Document* doc);

    std::vector<Document*> documents;  ///< registration order; not deleted with the list
    std::vector<const Document*> announced;      ///< running pairs, innermost last
    std::vector<CurrentDocumentScope*> scopes;   ///< running scopes, innermost last
    std::vector<std::vector<Document*>*> passes; ///< what each running clear has left to do
};

std::size_t SystemImpl::find(const char* name) const {
    if (!name)
        return documents.size();
    std::size_t i = 0;
    while (i < documents.size() && _stricmp(name, documents[i]->name()) != 0)
        ++i;
    return i;
}

bool SystemImpl::cutNameTaken(const char* name, const Document* renamed) const {
    // Names shorter than a bin name's limit are cut to nothing: the taken
    // test has already compared them whole.
    const std::size_t cut = KELM_NAME_SIZE - 1;
    if (std::strlen(name) < cut)
        return false;
    return std::any_of(documents.begin(), documents.end(), [&](const Document* doc) {
        return doc != renamed && std::strlen(doc->name()) >= cut &&
               std::memcmp(doc->name(), name, cut) == 0;
    });
}

bool SystemImpl::isAnnounced(const Document* doc) const {
    return std::find(announced.begin(), announced.end(), doc) != announced.end();
}

void SystemImpl::reserveAnnouncement() {
    announced.reserve(announced.size() + 1);
    scopes.reserve(scopes.size() + 1);
}

void SystemImpl::announce(Document* doc, Signal& first, Signal& second) {
    StackEntry<const Document*> busy(announced, doc);
    CurrentDocumentScope scope(makeCurrent, doc->object(), makeCurrent, KgOm);
    StackEntry<CurrentDocumentScope*> live(scopes, &scope);
    first(doc);
    second(doc);
}

void SystemImpl::destroy(Document* doc) {
    KsObjDoc* record = doc->object();
    documents.erase(std::find(documents.begin(), documents.end(), doc));
    for (std::vector<Document*>* pending : passes)
        pending->erase(std::remove(pending->begin(), pending->end(), doc), pending->end());
    delete doc;
    for (CurrentDocumentScope* scope : scopes) {
        if (scope->leave_record == record)
            scope->leave_record = KgOg;
    }
}

// ---------------------------------------------------------------------------
// Lifecycle

System* System::s_instance = nullptr;

System* System::instance() {
    // Builds the System on the first call; a constructor that throws leaves
    // the holder unbuilt, so the next call tries again.
    struct Holder {
        Holder() { s_instance = new System; }
        ~Holder() {
            delete s_instance;
            s_instance = nullptr;
        }
    };
    static Holder holder;
    return s_instance;
}

System::System() : impl(new SystemImpl) {}

System::~System() {
    delete impl;  // listed documents stay undeleted; the signals go next
}

int System::init() {
    KgOg = Document::Global.object();
    Document* current = Document::from(KgOm);
    KgOm = current ? current->object() : Document::Global.object();
    Ap::Base::instance()->logVariable(Ap::Variable::CadVersion, &TlCadVer);
    Ap::Base::instance()->logVariable(Ap::Variable::CadRevision, &TlCadRev);
    Ts::TraceService::init();
    TlEs::ErrorService::init();
    KrMemInit();
    KrPathInit();
    KrAcmLoad();
    KrToolsInit(0, 0);
    KrMathInit(0, 0);
    KrDmgrInit(0, 0);
    KrOmInit(0, 0);
    return 0;
}

int System::exit() {
    KrOmExit();
    KrDmgrExit();
    KrMathExit();
    KrToolsExit();
    KrAcmFree();
    KrPathFree();
    KrMemExit();
    TlEs::ErrorService::exit();
    Ts::TraceService::exit();
    return 0;
}

bool System::appendDirectory(const char* dir) {
    return dir && DmPathAdd(dir) == 0;
}

bool System::removeDirectory(const char* dir) {
    if (dir)
        DmPathDel(dir);
    return true;
}

// ---------------------------------------------------------------------------
// Registry

Document* System::createDocument(const char* name) {
    if (!name || impl->find(name) != impl->documents.size())
        return nullptr;
    auto doc = std::make_unique<Document>(name);
    impl->reserveAnnouncement();  // once listed, the document must be announced
    impl->documents.push_back(doc.get());
    Document* created = doc.release();
    impl->announce(created, documentCreated, documentAdded);
    return created;
}

bool System::deleteDocument(const char* name) {
    std::size_t pos = impl->find(name);
    if (pos == impl->documents.size())
        return false;
    Document* doc = impl->documents[pos];
    if (impl->isAnnounced(doc))
        return false;  // a listener of this very document's pair
    impl->announce(doc, documentRemoving, documentDeleting);
    impl->destroy(doc);
    return true;
}

bool System::renameDocument(const char* oldName, const char* newName) {
    std::size_t pos = impl->find(oldName);
    if (pos == impl->documents.size() || !newName)
        return false;
    if (impl->find(newName) != impl->documents.size())
        return false;
    Document* doc = impl->documents[pos];
    if (impl->cutNameTaken(newName, doc))
        return false;
    return doc->rename(newName);
}

bool System::clearDocuments() {
    // The pass covers the documents listed when it starts, front to back.
    // Documents deleted by listeners meanwhile drop out of it; documents
    // created meanwhile stay listed; documents whose own pair is running
    // are left to the operation that announces them.
    std::vector<Document*> pending(impl->documents);
    StackEntry<std::vector<Document*>*> pass(impl->passes, &pending);
    while (!pending.empty()) {
        Document* doc = pending.front();
        pending.erase(pending.begin());
        if (impl->isAnnounced(doc))
            continue;
        impl->announce(doc, documentRemoving, documentDeleting);
        impl->destroy(doc);
    }
    if (impl->documents.empty())
        std::vector<Document*>().swap(impl->documents);
    return true;
}

Document* System::document(const char* name) const {
    std::size_t pos = impl->find(name);
    return pos == impl->documents.size() ? nullptr : impl->documents[pos];
}

bool System::existsDocument(const char* name) {
    return impl->find(name) != impl->documents.size();
}

Document* System::documentAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= impl->documents.size())
        return nullptr;
    return impl->documents[static_cast<std::size_t>(index)];
}

int System::count() const {
    return static_cast<int>(impl->documents.size());
}

Document* System::activeDocument() const {
    Document* doc = Document::from(KgOm);
    return doc ? doc : &Document::Global;
}

Document* System::globalDocument() const {
    return &Document::Global;
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
