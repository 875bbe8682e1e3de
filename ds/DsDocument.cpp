// Document: construction, identity and the databases.
#include "DocumentSystem.h"

#include <memory>

#include "DsDocumentImpl.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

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
    return impl->buffer_db ? &*impl->buffer_db : nullptr;
}

Database* Document::sourceDatabase() const {
    return impl->source_db;
}

Database* Document::targetDatabase() const {
    return impl->target_db ? &*impl->target_db : nullptr;
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
