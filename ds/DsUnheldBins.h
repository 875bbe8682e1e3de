// The bins a release or a rebuild left in memory with no holder, by name.
#pragma once

#include "DsDocumentImpl.h"
#include "KsObj.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

// Keeps `entry`, a referenced-bins entry just taken out of its map, as the
// note that `bin`, found under the entry's name, stays in memory with no
// holder; its ledger record, and the role in it, then stays for as long as
// the bin does. The entry's own node is kept, so nothing is allocated. An
// entry for a bin the ledger keeps no record of, or that is still held,
// is dropped.
void keepUnheld(ReferenceMap::node_type&& entry, KsObjBin* bin) noexcept;

// Forgets the notes, and the ledger records, of bins that have left memory
// or bear another name since; the others stay noted. Never fails.
void pruneUnheld() noexcept;

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
