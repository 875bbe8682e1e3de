// The bins a release or a rebuild left in memory with no holder, by name.
#include "DsUnheldBins.h"

#include <utility>

#include "DsBinNames.h"
#include "DsLedger.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

namespace {

// Each entry's hold is the ledger's mark of the record left (counted
// nowhere). A std::map takes a node without allocating.
ReferenceMap& unheldBins() {
    static ReferenceMap notes;
    return notes;
}

}  // namespace

void keepUnheld(ReferenceMap::node_type&& entry, KsObjBin* bin) noexcept {
    const Ledger::Hold mark = Ledger::leftover(bin);
    if (!mark.bin || entry.empty())
        return;
    entry.mapped() = Reference();
    entry.mapped().hold = mark;
    ReferenceMap& notes = unheldBins();
    auto inserted = notes.insert(std::move(entry));
    if (inserted.inserted)
        return;
    // A note of that name already: its bin is no longer the one under the
    // name, unless it is this very record.
    Ledger::Hold& earlier = inserted.position->second.hold;
    if (earlier.bin != mark.bin || earlier.generation != mark.generation)
        Ledger::unheldStays(earlier, bin);
    earlier = mark;
}

void pruneUnheld() noexcept {
    ReferenceMap& notes = unheldBins();
    for (auto note = notes.begin(); note != notes.end();) {
        if (Ledger::unheldStays(note->second.hold, findBin(note->first.c_str())))
            ++note;
        else
            note = notes.erase(note);
    }
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
