// Writes the sizes and alignments that a host compiled against the public header bakes in, for the layout record abi/layout-*.txt.
//
// The exported symbols do not show what a host's own code holds: the size
// and alignment of the classes it allocates, embeds or derives from, the
// polymorphism its vtable use relies on, and Boost's types inside them.
// Built and run for each target, this program writes them one per line;
// the vtables and enumerators of the record come from the compiler's own
// account of the header (abi/HeaderRecord.cpp, abi/header-record.sh).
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
    return std::fflush(stdout) == 0 ? 0 : 1;
}
