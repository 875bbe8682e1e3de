// System: the lifecycle of the platform services, the registry of
// documents and its notifications.
#include "DocumentSystem.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "CurrentDocumentScope.h"
#include "DsDocumentImpl.h"
#include "DsLedger.h"
#include "DsRegistry.h"
#include "DsSlotPool.h"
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
// A listed document's slot: the Document, then its record.
constexpr std::size_t kRecordOffset =
    (sizeof(Document) + alignof(DocumentImpl) - 1) / alignof(DocumentImpl) * alignof(DocumentImpl);
constexpr std::size_t kListedSlotSize = kRecordOffset + sizeof(DocumentImpl);
static_assert(alignof(Document) <= SlotPool::kAlignment &&
                  alignof(DocumentImpl) <= SlotPool::kAlignment,
              "a slot is aligned for the Document and its record");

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

    /// Whether a listed document other than \p renamed has bins that would
    /// bear the same names as those of \p name once the object manager cuts
    /// them to 255 bytes.
    bool cutNameTaken(const char* name, const Document* renamed) const;
    /// Whether a pair of signals about \p doc is running, or a rebuild of its
    /// references is asking the application; such a document is not deleted
    /// until that is over.
    bool isBusy(const Document* doc) const;
    /// Makes room for one more announcement, so that announce() then
    /// allocates nothing of its own before the first emission.
    void reserveAnnouncement();
    /// Emits \p first, then \p second, with \p doc current.
    void announce(Document* doc, Signal& first, Signal& second);
    /// Unlists and deletes \p doc. Running scopes that would restore its
    /// record restore KgOg instead, as deleting the current document does.
    void destroy(Document* doc);

    /// Ends a document made by makeDocument() and gives back its slot.
    struct Disposer {
        SlotPool* slots;
        void operator()(Document* doc) const noexcept {
            doc->~Document();
            slots->release(doc);
        }
    };
    using Owner = std::unique_ptr<Document, Disposer>;
    /// A document for the list, made in a slot of `slots` with its record
    /// beside it, so that a million documents sit side by side.
    Owner makeDocument(const char* name);

    /// The registry of the process's System, or null before it is built.
    static Registry* processRegistry() noexcept {
        return System::s_instance ? &System::s_instance->impl->documents : nullptr;
    }

    SlotPool slots{kListedSlotSize};            ///< of the listed documents; outlives those left
    Registry documents;                         ///< the listed documents; not deleted with the list
    std::vector<const Document*> announced;     ///< running pairs, innermost last
    std::vector<CurrentDocumentScope*> scopes;  ///< running scopes, innermost last
};

Registry* processRegistry() noexcept {
    return SystemImpl::processRegistry();
}

bool SystemImpl::cutNameTaken(const char* name, const Document* renamed) const {
    // Names shorter than a bin name's limit are cut to nothing: the taken
    // test has already compared them whole.
    const std::size_t cut = KELM_NAME_SIZE - 1;
    return std::strlen(name) >= cut && documents.cutTaken(name, cut, renamed);
}

bool SystemImpl::isBusy(const Document* doc) const {
    return DocumentImpl::rebuildRunning(doc) ||
           std::find(announced.begin(), announced.end(), doc) != announced.end();
}

void SystemImpl::reserveAnnouncement() {
    announced.reserve(announced.size() + 1);
    scopes.reserve(scopes.size() + 1);
}

void SystemImpl::announce(Document* doc, Signal& first, Signal& second) {
    // An emission with no slot connected still locks and copies the slot
    // list. With no slot on either signal nobody could see the document made
    // current or its pair running: nothing needs doing. The second signal is
    // asked again after the first ran, so that a slot the first connects to
    // it is called.
    const bool firstHeard = !first.empty();
    if (!firstHeard && second.empty())
        return;
    StackEntry<const Document*> busy(announced, doc);
    CurrentDocumentScope scope(makeCurrent, doc->object(), makeCurrent, KgOm);
    StackEntry<CurrentDocumentScope*> live(scopes, &scope);
    if (firstHeard)
        first(doc);
    if (!second.empty())
        second(doc);
}

void SystemImpl::destroy(Document* doc) {
    DocumentImpl::prefetchRecords(doc);
    KsObjDoc* record = doc->object();
    documents.unlist(doc);
    Disposer{&slots}(doc);
    for (CurrentDocumentScope* scope : scopes) {
        if (scope->leave_record == record)
            scope->leave_record = KgOg;
    }
}

SystemImpl::Owner SystemImpl::makeDocument(const char* name) {
    void* slot = slots.allocate();
    try {
        DocumentImpl::offerSlot(static_cast<char*>(slot) + kRecordOffset);
        Document* doc = ::new (slot) Document(name);
        return Owner(doc, Disposer{&slots});
    } catch (...) {
        DocumentImpl::offerSlot(nullptr);
        slots.release(slot);
        throw;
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
    if (!name)
        return nullptr;
    impl->slots.prefetchNext();  // arrives while the name is looked up
    const NameIndex::Key key = NameIndex::keyOf(name);
    if (impl->documents.find(key))
        return nullptr;
    impl->documents.expect(key);
    SystemImpl::Owner doc = impl->makeDocument(name);
    impl->documents.prepare();
    impl->reserveAnnouncement();  // once listed, the document must be announced
    Document* created = doc.release();
    // A name with a directory is listed under its last part.
    if (std::strcmp(created->name(), name) == 0)
        impl->documents.list(created, key);
    else
        impl->documents.list(created);
    impl->announce(created, documentCreated, documentAdded);
    return created;
}

bool System::deleteDocument(const char* name) {
    Document* doc = impl->documents.find(name);
    if (!doc)
        return false;
    if (impl->isBusy(doc))
        return false;  // a listener of this very document's pair, or its own lister
    impl->announce(doc, documentRemoving, documentDeleting);
    impl->destroy(doc);
    return true;
}

bool System::renameDocument(const char* oldName, const char* newName) {
    Document* doc = impl->documents.find(oldName);
    if (!doc || !newName)
        return false;
    DocumentImpl::prefetchForRename(doc);  // arrives while the new name is looked up
    if (impl->documents.find(newName))
        return false;
    if (impl->cutNameTaken(newName, doc))
        return false;
    return doc->rename(newName);  // keeps the registry's index in step
}

bool System::clearDocuments() {
    // The pass covers the documents listed when it starts, front to back.
    // Documents deleted by listeners meanwhile drop out of it (their
    // listing is gone, or is a newcomer's at the same address); documents
    // created meanwhile stay listed; documents whose own pair is running
    // are left to the operation that announces them, and a document whose
    // rebuild is asking the application stays listed.
    const std::vector<Registry::Named> pending = impl->documents.snapshot();
    for (const Registry::Named& entry : pending) {
        if (!impl->documents.listedAs(entry.document, entry.sequence))
            continue;
        if (impl->isBusy(entry.document))
            continue;
        impl->announce(entry.document, documentRemoving, documentDeleting);
        impl->destroy(entry.document);
    }
    impl->documents.shrink();
    impl->slots.trim();
    Ledger::prune();
    return true;
}

Document* System::document(const char* name) const {
    return impl->documents.find(name);
}

bool System::existsDocument(const char* name) {
    return impl->documents.find(name) != nullptr;
}

Document* System::documentAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= impl->documents.count())
        return nullptr;
    return impl->documents.at(static_cast<std::size_t>(index));
}

int System::count() const {
    return static_cast<int>(impl->documents.count());
}

Document* System::activeDocument() const {
    Document* doc = Document::from(KgOm);
    return doc ? doc : &Document::Global;
}

Document* System::globalDocument() const {
    return &Document::Global;
}

void System::trackedBins(int* wrapped, int* held) const {
    if (wrapped)
        *wrapped = static_cast<int>(Ledger::roles());
    if (held)
        *held = static_cast<int>(Ledger::held());
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
