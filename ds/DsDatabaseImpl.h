// Private record of a Database, shared with the document's rename, which
// replaces the wrapped bin in place.
#pragma once

#include "DocumentSystem.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

class DatabaseImpl : public Impl<Database> {
public:
    explicit DatabaseImpl(bool inDocument = false) : in_document(inDocument) {}
    ~DatabaseImpl() override {}

    KsObjBin* bin = nullptr;       ///< the wrapped bin; owned by the object manager
    Document* document = nullptr;  ///< the document given at construction
    const bool in_document;        ///< part of its document's record, not allocated
};

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
