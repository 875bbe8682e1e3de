// Database: one bin wrapped for a document, counted as one of its holders.
#include "DsDatabaseImpl.h"

#include "DsDocumentImpl.h"
#include "DsLedger.h"
#include "KelmOm.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

Database::Database(KsObjBin* bin, Document* document) : impl(DocumentImpl::recordFor(document)) {
    impl->bin = bin;
    impl->document = document;
    if (bin) {
        Ledger::observe(bin);  // a newcomer at a freed bin's address ends its stale holds
        ++bin->map_count;
    }
}

Database::~Database() {
    if (KsObjBin* bin = impl->bin) {
        --bin->map_count;
        if (bin->map_count <= 0)
            Ledger::unmap(bin, OmNameGet(bin));
        impl->bin = nullptr;
    }
    if (impl->in_document)
        impl->document = nullptr;  // ready for the document's next Database
    else
        delete impl;
}

const char* Database::name() const {
    return impl->bin ? OmNameGet(impl->bin) : "";
}

const char* Database::sourcePath() const {
    return impl->bin ? impl->bin->source_path : "";
}

const char* Database::bufferPath() const {
    return impl->bin ? impl->bin->buffer_path : "";
}

bool Database::isModified() const {
    return impl->bin && impl->bin->modify_count != 0;
}

bool Database::isReadOnly() const {
    return impl->bin && impl->bin->read_only != 0;
}

bool Database::isForceSaveAs() const {
    return impl->bin && impl->bin->force_save_as != 0;
}

const Document* Database::document() const {
    return impl->document;
}

KsObjBin* Database::object() {
    return impl->bin;
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
