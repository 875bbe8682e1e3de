// The library's own record of the bins it obtained and the reference holds it counts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KsObj.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

/// What the library knows of each bin record it obtained or holds, kept for
/// as long as the record is in memory: the role in which a Database of the
/// library first wrapped it, and the reference holds counted in its
/// map_count. The object manager's records carry no mark the library reads,
/// so this is the only source of a bin's role once no Database wraps it.
///
/// A record leaves the ledger when the library unmaps its bin (unmap()).
/// A bin may also leave memory behind the library's back and a newcomer
/// take its address: a record whose map_count is below the holds counted
/// in it, or that holds nothing and bears another name than the one the
/// library knew, is a newcomer, and what the ledger kept on that address
/// is forgotten. Holds taken on the old record are stale from then on.
namespace Ledger {

enum class Role : unsigned char { None, Buffer, Target };

/// A reference hold: the bin record it was taken on and the generation the
/// ledger gave that record, so that a hold is given back only on the bin it
/// was taken on, never on a newcomer of its name or at its address.
struct Hold {
    KsObjBin* bin = nullptr;       ///< null: no hold (the own target, or none taken)
    std::uint32_t generation = 0;  ///< 0 for a hold found stale, never current again
};

/// Makes room for `records` more bins, so that claim() and take() cannot
/// fail afterwards; may throw std::bad_alloc.
void reserve(std::size_t records = 1);
/// The role the library obtained `bin` in; None for a bin it never wrapped.
/// `binName` is the name the bin was found or made by.
Role roleOf(KsObjBin* bin, const char* binName) noexcept;
/// Records that a Database wraps `bin` in `role`; a bin keeps the role it
/// was first obtained in. Room must have been reserved.
void claim(KsObjBin* bin, Role role, const char* binName) noexcept;
/// Whether the ledger keeps a record of `bin`: the library obtained or holds
/// it, or a rebuild that gave its holds back is asking the application.
bool tracked(KsObjBin* bin) noexcept;
/// Checks `bin` for a newcomer before the library changes its map_count.
void observe(KsObjBin* bin) noexcept;
/// Counts one reference hold in `bin`. Room must have been reserved.
Hold take(KsObjBin* bin, const char* binName) noexcept;
/// Whether `hold` is counted in `found`, the bin that now bears its entry's
/// name, and that bin is still the record the hold was taken on.
bool current(const Hold& hold, KsObjBin* found) noexcept;
/// Counts `hold` again in `found` after a giveBack(..., true), when `found`
/// is still the record it was taken on; else returns a stale hold.
Hold retake(const Hold& hold, KsObjBin* found, const char* binName) noexcept;
/// Gives back `hold` when it is current for `found`: decrements map_count
/// and returns true. A stale hold is dropped without touching any count and
/// returns false. With `keep`, the record stays for a retake() even when it
/// holds nothing any more; forget() drops it later.
bool giveBack(const Hold& hold, KsObjBin* found, bool keep = false) noexcept;
/// Drops the record of `bin` when it has neither a role nor a hold. The
/// pointer is only compared, never read.
void forget(const KsObjBin* bin) noexcept;
/// Records the name the library has just given `bin` (OmNameSet).
void renamed(KsObjBin* bin, const char* binName) noexcept;
/// Unmaps the bin of that name (OmBinUnMap) and forgets the record of
/// `bin`, the bin in memory of that name or null. The name may point into
/// the record that is freed.
void unmap(KsObjBin* bin, const char* binName) noexcept;
/// Notes that `bin` stays in memory with no holder (a release pass gave
/// back its last hold, or a rebuild dropped it while modified), so that its
/// record, and the role in it, stays while the bin does. Returns a mark of
/// that record for unheldStays() (counted nowhere), or none when the ledger
/// keeps no record of `bin` or the bin still has a holder.
Hold leftover(KsObjBin* bin) noexcept;
/// Whether the record a leftover() mark names is still there, holds
/// nothing, and is `found`, the bin in memory under the name it was left
/// under. A record that holds nothing and is not `found` is forgotten,
/// since its bin has left memory or bears another name now.
bool unheldStays(const Hold& mark, KsObjBin* found) noexcept;
/// Brings the record of `bin` into the cache ahead of a change to it; a
/// hint only (the pointer is hashed, never read).
void prefetch(const KsObjBin* bin) noexcept;
/// Bins with a role, and bins with at least one hold (for diagnostics).
std::size_t roles() noexcept;
std::size_t held() noexcept;

}  // namespace Ledger

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
