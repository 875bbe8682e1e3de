// Writes the layout and constants that a host compiled against the public header bakes in, for comparison with abi/layout-*.txt.
//
// The exported symbols do not show what a host's own code holds: the
// enumerators it passes, the size and alignment of the classes it
// allocates, embeds or derives from, the polymorphism its vtable use
// relies on, and Boost's types inside them. Built and run for each target,
// this program writes them one per line; a difference from the committed
// record is an incompatible change.
#include "DocumentSystem.h"

#include <cstdio>
#include <type_traits>

using namespace TALVOR::KELM::Ds;

namespace {

// One line: what, its size, its alignment, and whether it is polymorphic.
template <class T>
void record(const char* name) {
    std::printf("class %s size %u align %u%s%s\n", name, static_cast<unsigned>(sizeof(T)),
                static_cast<unsigned>(alignof(T)), std::is_polymorphic<T>::value ? " polymorphic" : "",
                std::has_virtual_destructor<T>::value ? " virtual-destructor" : "");
}

void recordValue(const char* name, long value) {
    std::printf("value %s %ld\n", name, value);
}

}  // namespace

int main() {
    std::printf("# DocumentSystem %d layout and constants, Boost %s\n", DS_VERSION_MAJOR, DS_BOOST_VERSION_TEXT);
    record<Variable>("Variable");
    record<Object>("Object");
    record<Object::Content>("Object::Content");
    record<Database>("Database");
    record<Document>("Document");
    record<System>("System");
    record<Impl<Document>>("Impl<Document>");
    record<boost::any>("boost::any");
    record<boost::signals2::signal<void(Document*)>>("boost::signals2::signal<void(Document*)>");
    recordValue("Variable::NameNone", Variable::NameNone);
    recordValue("Variable::Name0", Variable::Name0);
    recordValue("Variable::Name17", Variable::Name17);
    recordValue("Variable::NameSize", Variable::NameSize);
    recordValue("Variable::FlagNone", Variable::FlagNone);
    recordValue("Variable::Flag0", Variable::Flag0);
    recordValue("Variable::Flag1", Variable::Flag1);
    recordValue("Variable::FlagSize", Variable::FlagSize);
    recordValue("Document::UpdateSnapshot", Document::UpdateSnapshot);
    recordValue("Document::UpdateRebuild", Document::UpdateRebuild);
    recordValue("Document::UpdateCheckModified", Document::UpdateCheckModified);
    recordValue("Document::UpdateRelease", Document::UpdateRelease);
    std::printf("enum Variable::Name size %u\n", static_cast<unsigned>(sizeof(Variable::Name)));
    std::printf("enum Variable::Flag size %u\n", static_cast<unsigned>(sizeof(Variable::Flag)));
    std::printf("enum Document::UpdateFlags size %u\n", static_cast<unsigned>(sizeof(Document::UpdateFlags)));
    return std::fflush(stdout) == 0 ? 0 : 1;
}
