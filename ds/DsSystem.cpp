#include <vector>

#include "DocumentSystem.h"
#include "KelmBase.h"
#include "KelmCore.h"
#include "KelmOm.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

/// Private record of the System: the registry's list of documents.
class SystemImpl : public Impl<System> {
public:
    ~SystemImpl() override {}

    std::vector<Document*> documents;  // registration order; not owned by the list
};

System* System::s_instance = nullptr;

System* System::instance() {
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
    delete impl;
}

int System::init() {
    return 0;
}

int System::exit() {
    return 0;
}

bool System::appendDirectory(const char* dir) {
    return DmPathAdd(dir) == 0;
}

bool System::removeDirectory(const char* dir) {
    DmPathDel(dir);
    return true;
}

Document* System::createDocument(const char* /*name*/) {
    return nullptr;
}

bool System::deleteDocument(const char* /*name*/) {
    return false;
}

bool System::renameDocument(const char* /*oldName*/, const char* /*newName*/) {
    return false;
}

bool System::clearDocuments() {
    return true;
}

Document* System::document(const char* /*name*/) const {
    return nullptr;
}

bool System::existsDocument(const char* /*name*/) {
    return false;
}

Document* System::documentAt(int /*index*/) const {
    return nullptr;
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
