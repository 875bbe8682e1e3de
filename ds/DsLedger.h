// The library's own record of the bins it obtained and the reference holds it counts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KsObj.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

/// What the library knows of each bin record it obtained or holds: the role
/// in which a Database of the library first wrapped it, the reference holds
/// counted in its map_count and their generation. The object manager's
/// records carry no mark the library reads, so this is the only source of
/// a bin's role once no Database wraps it, and nothing else ends or changes
/// what it keeps: a record's role ends only when its bin leaves memory.
///
/// The life of a record:
///
/// | state      | what holds it                                 |
/// |------------|-----------------------------------------------|
/// | obtained   | a role; Databases count in map_count          |
/// | held       | holds > 0 (with or without a role)            |
/// | unheld     | a role, map_count 0, the bin still in memory  |
/// | revivable  | an entry keeps a hold's generation (see below)|
/// | gone       | no record at the address                      |
///
/// | from → to            | made by                                            |
/// |----------------------|----------------------------------------------------|
/// | gone → obtained      | claim() when binding or a rename wraps the bin     |
/// | gone → held          | take() by a rebuild, for a bin with no role        |
/// | obtained ↔ held      | take() / giveBack() of a reference hold            |
/// | obtained → unheld    | leftUnheld(): the last holder went without unmap() |
/// |                      | (a release pass, a rebuild that drops a modified   |
/// |                      | bin); the name it is left under is noted           |
/// | unheld → obtained    | claim(), take(), retake() or observe() on the bin  |
/// |                      | taken back from memory                             |
/// | unheld → gone        | prune(): the bin is not under the name it was left |
/// |                      | under (renames by the library follow it)           |
/// | held → revivable     | a rebuild's lister renamed the bin away and threw: |
/// |                      | the entry keeps the generation, the hold is stale  |
/// | revivable → held     | retake() when the library gives the record the     |
/// |                      | entry's name back                                  |
/// | held → gone          | the last hold of a bin with no role goes           |
/// | any → gone           | unmap() by the library, or a newcomer detected at  |
/// |                      | the address: arrived() for a bin just made or      |
/// |                      | located, a map_count below the holds counted, or   |
/// |                      | no hold and another name than the one last known   |
///
/// Nothing outside the ledger ends a record. A held or wrapped bin that
/// leaves memory behind the library's back keeps its record until a
/// newcomer is detected at its address or its last stale hold goes, which
/// is harmless, since every look-up that reads a role names the bin it
/// found. Holds taken on a record that is gone are stale and are never
/// given back on a newcomer.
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
/// fail afterwards, and for every record that holds to be left unheld; may
/// throw std::bad_alloc.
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
/// Gives back `hold` when it is current for `found`, the bin under the
/// entry's name `entryName`: decrements map_count and returns true. A stale
/// hold is dropped without touching any count and returns false; the record
/// it leaves with no hold goes when it has no role, or when `entryName` is
/// the name the library last gave its bin (the bin is not under it: gone).
/// With `keep`, the record stays for a retake() even when it holds nothing
/// any more; forget() drops it later.
bool giveBack(const Hold& hold, KsObjBin* found, bool keep = false,
              const char* entryName = nullptr) noexcept;
/// Drops the record of `bin` when it has neither a role nor a hold. The
/// pointer is only compared, never read.
void forget(const KsObjBin* bin) noexcept;
/// Records the name the library has just given `bin` (OmNameSet).
void renamed(KsObjBin* bin, const char* binName) noexcept;
/// Unmaps the bin of that name (OmBinUnMap) and forgets the record of
/// `bin`, the bin in memory of that name or null. The name may point into
/// the record that is freed.
void unmap(KsObjBin* bin, const char* binName) noexcept;
/// Forgets what was kept at the address of `bin`, which the object manager
/// has just made or located: whatever record is there was an earlier bin's.
void arrived(const KsObjBin* bin) noexcept;
/// Notes that `bin`, in memory, has just been left with no holder (its
/// map_count is 0 and the library does not unmap it): its record, and the
/// role in it, stays while the bin does. Never allocates: reserve() keeps
/// room for every record that holds.
void leftUnheld(KsObjBin* bin) noexcept;
/// Forgets the records left unheld whose bin is no longer in memory under
/// the name the library last gave it: it left memory, or a newcomer bears
/// its name. A record that a Database or a hold took again is not unheld.
/// With no note and no hold left, the notes' room goes back.
void prune() noexcept;
/// The records left unheld (for tests).
std::size_t unheldRecords() noexcept;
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
