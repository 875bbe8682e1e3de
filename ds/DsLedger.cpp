// The library's own record of the bins it obtained and the reference holds it counts.
#include "DsLedger.h"

#include <cstdint>
#include <cstring>

#include "DsBinNames.h"
#include "DsRecordTable.h"
#include "DsWordHash.h"
#include "KelmOm.h"

namespace TALVOR {
namespace KELM {
namespace Ds {
namespace Ledger {

namespace {

struct Record {
    std::uint32_t name_hash = 0;   // of the name the library last knew the bin by
    std::uint32_t generation = 0;  // a new one for every record made at an address
    std::int32_t holds = 0;        // reference holds counted in the bin's map_count
    Role role = Role::None;
};

struct State {
    RecordTable<Record> records;
    std::uint32_t last_generation = 0;
};

State& state() {
    static State instance;
    return instance;
}

// The hash of a bin name as the object manager stores it: its first 255 bytes.
std::uint32_t hashOf(const char* name) noexcept {
    const void* end = std::memchr(name, '\0', KELM_NAME_SIZE - 1);
    const std::size_t length =
        end ? static_cast<std::size_t>(static_cast<const char*>(end) - name) : KELM_NAME_SIZE - 1;
    return static_cast<std::uint32_t>(WordHash::hash(name, length));
}

std::uint32_t nextGeneration() noexcept {
    State& ledger = state();
    if (++ledger.last_generation == 0)
        ++ledger.last_generation;  // 0 marks a stale hold
    return ledger.last_generation;
}

void erase(const KsObjBin* bin) noexcept {
    state().records.erase(bin);
}

// The record kept for a bin in memory, or null. One that belongs to an
// earlier record at that address is forgotten first. `binName`, the name the
// bin was found by, tells a newcomer that holds nothing; null: not known.
Record* valid(KsObjBin* bin, const char* binName) noexcept {
    Record* record = state().records.find(bin);
    if (!record)
        return nullptr;
    const bool newcomer = bin->map_count < record->holds ||
                          (record->holds == 0 && binName && record->name_hash != hashOf(binName));
    if (newcomer) {
        erase(bin);
        return nullptr;
    }
    return record;
}

// The record of a bin in memory, made when there is none (room reserved).
Record* ensure(KsObjBin* bin, const char* binName) noexcept {
    if (Record* record = valid(bin, binName))
        return record;
    Record* record = state().records.insert(bin);
    if (!record)
        return nullptr;  // no room reserved: nothing is recorded
    record->name_hash = hashOf(binName);
    record->generation = nextGeneration();
    return record;
}

// The record `hold` is counted in when `found`, the bin that now bears its
// entry's name, is still the record it was taken on; else null.
Record* currentRecord(const Hold& hold, KsObjBin* found) noexcept {
    if (!hold.bin || found != hold.bin)
        return nullptr;
    Record* record = valid(found, nullptr);
    return record && record->generation == hold.generation && record->holds > 0 ? record : nullptr;
}

}  // namespace

void reserve(std::size_t records) {
    state().records.reserve(records);
}

Role roleOf(KsObjBin* bin, const char* binName) noexcept {
    const Record* record = valid(bin, binName);
    return record ? record->role : Role::None;
}

void claim(KsObjBin* bin, Role role, const char* binName) noexcept {
    Record* record = ensure(bin, binName);
    if (record && record->role == Role::None)
        record->role = role;
}

bool tracked(KsObjBin* bin) noexcept {
    return valid(bin, nullptr) != nullptr;
}

void observe(KsObjBin* bin) noexcept {
    valid(bin, nullptr);
}

Hold take(KsObjBin* bin, const char* binName) noexcept {
    Record* record = ensure(bin, binName);
    if (!record)
        return Hold();  // no room reserved: no hold is counted
    ++bin->map_count;
    ++record->holds;
    return Hold{bin, record->generation};
}

bool current(const Hold& hold, KsObjBin* found) noexcept {
    return currentRecord(hold, found) != nullptr;
}

Hold retake(const Hold& hold, KsObjBin* found, const char* binName) noexcept {
    if (!hold.bin || found != hold.bin || hold.generation == 0)
        return Hold{hold.bin, 0};
    Record* record = valid(found, binName);
    if (!record || record->generation != hold.generation)
        return Hold{hold.bin, 0};
    ++found->map_count;
    ++record->holds;
    return hold;
}

bool giveBack(const Hold& hold, KsObjBin* found, bool keep) noexcept {
    if (Record* record = currentRecord(hold, found)) {
        --found->map_count;
        --record->holds;
        if (!keep && record->holds <= 0 && record->role == Role::None)
            erase(found);
        return true;
    }
    // Stale: the bin left memory, or bears another name than the entry's.
    // The hold leaves the record of its own generation without touching any
    // count; the record goes with its last hold only when it has no role,
    // since a name looked up says nothing of whether its bin is in memory.
    Record* record = state().records.find(hold.bin);
    if (record && record->generation == hold.generation) {
        --record->holds;
        if (record->holds <= 0 && record->role == Role::None)
            erase(hold.bin);
    }
    return false;
}

void forget(const KsObjBin* bin) noexcept {
    const Record* record = state().records.find(bin);
    if (record && record->holds <= 0 && record->role == Role::None)
        erase(bin);
}

void renamed(KsObjBin* bin, const char* binName) noexcept {
    if (Record* record = state().records.find(bin))
        record->name_hash = hashOf(binName);
}

void unmap(KsObjBin* bin, const char* binName) noexcept {
    OmBinUnMap(binName, 0);
    erase(bin);
}

void arrived(const KsObjBin* bin) noexcept {
    erase(bin);
}

void prefetch(const KsObjBin* bin) noexcept {
    state().records.prefetch(bin);
}

std::size_t roles() noexcept {
    std::size_t count = 0;
    state().records.forEach([&](const KsObjBin*, const Record& record) { count += record.role != Role::None; });
    return count;
}

std::size_t held() noexcept {
    std::size_t count = 0;
    state().records.forEach([&](const KsObjBin*, const Record& record) { count += record.holds > 0; });
    return count;
}

}  // namespace Ledger
}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
