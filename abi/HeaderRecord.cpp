// Compiled only, never linked: its class dump and debug information are what the compiler makes of the public header.
//
// The layout record reads two of the compiler's own accounts of the header
// from this object: the class dump (-fdump-lang-class), for every vtable's
// slots in order, and the debug information, for every enumerator of every
// enum with the value the target gives it. Nothing here lists a member by
// hand, so a virtual function or an enumerator added, moved or renamed in
// the header reaches the record without an edit here.
#include "DocumentSystem.h"

// The library's one class template, with the argument the library uses.
template class Impl<TALVOR::KELM::Ds::Document>;
