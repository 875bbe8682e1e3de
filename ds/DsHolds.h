// The library's reference holds and the identity of the bins they were taken on.
#pragma once

#include <cstdint>

#include "KsObj.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

/// The bin a reference hold was taken on: its record and the generation the
/// ledger gave that record. A bin may leave memory behind the library's back
/// and a newcomer may take its name, or even its address; a hold is given
/// back only on the bin it was taken on, never on a newcomer.
struct Hold {
    KsObjBin* bin = nullptr;       ///< null: no hold (the own target, or none taken yet)
    std::uint64_t generation = 0;  ///< the ledger's generation of `bin` at the take;
                                   ///< 0 for a hold found stale, never current again
};

/// Process-wide tally of the reference holds the library has counted in
/// each bin's map_count. A live bin's map_count is never below its tally,
/// since the Databases wrapping it are counted there too; a record whose
/// map_count is below its tally is a newcomer at a freed bin's address,
/// and the holds taken on the freed bin are stale from then on.
namespace Holds {

/// Checks `bin` for a newcomer before the library changes its map_count.
void observe(KsObjBin* bin) noexcept;
/// Makes room for a hold on `bin`, so that take() cannot fail; may throw
/// std::bad_alloc.
void prepare(KsObjBin* bin);
/// Counts one reference hold in `bin` (prepared beforehand).
Hold take(KsObjBin* bin) noexcept;
/// Whether `hold` was taken on `found`, the bin that now bears its entry's
/// name, and that bin is still the record the hold was taken on.
bool current(const Hold& hold, KsObjBin* found) noexcept;
/// Gives back `hold` when it is current for `found`: decrements map_count
/// and returns true. A stale hold is dropped without touching any count
/// and returns false; the caller forgets it.
bool giveBack(const Hold& hold, KsObjBin* found) noexcept;
/// Forgets the tally of `bin` when no hold is counted on it any more. The
/// pointer is only compared, never read: it may be a freed record's.
void forget(const KsObjBin* bin) noexcept;
/// Bins with a tally (for tests of the ledger's size).
std::size_t tallied() noexcept;

}  // namespace Holds

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
