// Document: construction, identity and the databases.
#include "DocumentSystem.h"

#include <memory>
#include <new>

#include "DsDocumentImpl.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

Document Document::Global;

namespace {

void* g_offered_slot = nullptr;  // for the next DocumentImpl::make()

}  // namespace

void DocumentImpl::offerSlot(void* memory) noexcept {
    g_offered_slot = memory;
}

DocumentImpl::Owner DocumentImpl::make() {
    if (void* memory = g_offered_slot) {
        g_offered_slot = nullptr;
        Owner record(::new (memory) DocumentImpl);
        record->in_slot = true;
        return record;
    }
    return Owner(std::make_unique<DocumentImpl>().release());
}

void DocumentImpl::Disposer::operator()(DocumentImpl* record) const noexcept {
    if (record && record->in_slot)
        record->~DocumentImpl();
    else
        delete record;
}

Document::Document(const char* name) {
    DocumentImpl::Owner record = DocumentImpl::make();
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
    DocumentImpl::Owner record = DocumentImpl::make();
    record->name = "Session";
    record->om_doc.document = this;
    record->owner = this;
    impl = record.release();
}

Document::~Document() {
    impl->release();
    DocumentImpl::Disposer()(impl);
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
    return impl->buffer_db.get();
}

Database* Document::bufferDatabase() const {
    return impl->buffer_db.get();
}

Database* Document::sourceDatabase() const {
    return nullptr;  // a document has no source database
}

Database* Document::targetDatabase() const {
    return impl->target_db.get();
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
