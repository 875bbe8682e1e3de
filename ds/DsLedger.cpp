// The library's own record of the bins it obtained and the reference holds it counts.
#include "DsLedger.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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
    bool unheld = false;           // left with no holder: its name is in `unheld`
};

// The name a record left with no holder was left under, so that a prune can
// tell whether its bin is still there without reading the bin.
struct UnheldName {
    const KsObjBin* bin = nullptr;
    char name[KELM_NAME_SIZE] = {};
};

// Room for an unheld name is kept for every record that holds, since each
// may be left unheld by a pass that must not allocate.
struct State {
    RecordTable<Record> records;
    std::vector<UnheldName> unheld;
    std::size_t holding = 0;  // records with holds > 0
    std::uint32_t last_generation = 0;
};

State& state() {
    static State instance;
    return instance;
}

// The length of a bin name as the object manager stores it: 255 bytes at most.
std::size_t storedLength(const char* name) noexcept {
    const void* end = std::memchr(name, '\0', KELM_NAME_SIZE - 1);
    return end ? static_cast<std::size_t>(static_cast<const char*>(end) - name) : KELM_NAME_SIZE - 1;
}

std::uint32_t hashOf(const char* name) noexcept {
    return static_cast<std::uint32_t>(WordHash::hash(name, storedLength(name)));
}

std::uint32_t nextGeneration() noexcept {
    State& ledger = state();
    if (++ledger.last_generation == 0)
        ++ledger.last_generation;  // 0 marks a stale hold
    return ledger.last_generation;
}

UnheldName* unheldNameOf(const KsObjBin* bin) noexcept {
    for (UnheldName& entry : state().unheld)
        if (entry.bin == bin)
            return &entry;
    return nullptr;
}

void dropUnheldName(const KsObjBin* bin) noexcept {
    std::vector<UnheldName>& unheld = state().unheld;
    if (UnheldName* entry = unheldNameOf(bin)) {
        *entry = unheld.back();
        unheld.pop_back();
    }
}

void copyName(const char* name, char (&into)[KELM_NAME_SIZE]) noexcept {
    const std::size_t length = storedLength(name);
    std::memcpy(into, name, length);
    into[length] = '\0';
}

void addHold(Record& record) noexcept {
    if (record.holds++ == 0)
        ++state().holding;
}

void dropHold(Record& record) noexcept {
    if (--record.holds == 0)
        --state().holding;
}

void erase(const KsObjBin* bin) noexcept {
    Record* record = state().records.find(bin);
    if (!record)
        return;
    if (record->unheld)
        dropUnheldName(bin);
    if (record->holds > 0)
        --state().holding;
    state().records.erase(bin);
}

// A holder comes (again) to the record: it is no longer left unheld.
void settle(Record& record, const KsObjBin* bin) noexcept {
    if (record.unheld) {
        record.unheld = false;
        dropUnheldName(bin);
    }
}

// Notes `record` as left with no holder under `name`, when there is room.
void noteUnheld(Record& record, const KsObjBin* bin, const char* name) noexcept {
    std::vector<UnheldName>& unheld = state().unheld;
    if (record.unheld || unheld.size() == unheld.capacity())
        return;  // no room reserved: the record stays until its bin is seen again
    unheld.emplace_back();
    unheld.back().bin = bin;
    copyName(name, unheld.back().name);
    record.unheld = true;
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
    State& ledger = state();
    const std::size_t wanted = ledger.unheld.size() + ledger.holding + records;
    if (ledger.unheld.capacity() < wanted)
        ledger.unheld.reserve(std::max(wanted, 2 * ledger.unheld.capacity()));
}

Role roleOf(KsObjBin* bin, const char* binName) noexcept {
    const Record* record = valid(bin, binName);
    return record ? record->role : Role::None;
}

void claim(KsObjBin* bin, Role role, const char* binName) noexcept {
    Record* record = ensure(bin, binName);
    if (!record)
        return;
    settle(*record, bin);
    if (record->role == Role::None)
        record->role = role;
}

bool tracked(KsObjBin* bin) noexcept {
    return valid(bin, nullptr) != nullptr;
}

void observe(KsObjBin* bin) noexcept {
    if (Record* record = valid(bin, nullptr))
        settle(*record, bin);  // a Database is about to hold it
}

Hold take(KsObjBin* bin, const char* binName) noexcept {
    Record* record = ensure(bin, binName);
    if (!record)
        return Hold();  // no room reserved: no hold is counted
    settle(*record, bin);
    ++bin->map_count;
    addHold(*record);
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
    settle(*record, found);
    ++found->map_count;
    addHold(*record);
    return hold;
}

bool giveBack(const Hold& hold, KsObjBin* found, bool keep, const char* entryName) noexcept {
    if (Record* record = currentRecord(hold, found)) {
        --found->map_count;
        dropHold(*record);
        if (!keep && record->holds <= 0 && record->role == Role::None)
            erase(found);
        return true;
    }
    // Stale: the bin left memory, or bears another name than the entry's.
    // The hold leaves the record of its own generation without touching any
    // count. With its last hold the record goes when it has no role, or
    // when the entry's name is the one the library last gave the bin, which
    // is not under it: gone, as prune() would find. A name the library did
    // not give says nothing of whether the bin is in memory.
    Record* record = state().records.find(hold.bin);
    if (record && record->generation == hold.generation && record->holds > 0) {
        dropHold(*record);
        const bool gone = entryName && record->name_hash == hashOf(entryName);
        if (record->holds <= 0 && (record->role == Role::None || gone))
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
    Record* record = state().records.find(bin);
    if (!record)
        return;
    record->name_hash = hashOf(binName);
    if (record->unheld)
        copyName(binName, unheldNameOf(bin)->name);
}

void leftUnheld(KsObjBin* bin) noexcept {
    Record* record = state().records.find(bin);
    if (record && record->holds == 0 && bin->map_count == 0)
        noteUnheld(*record, bin, OmNameGet(bin));
}

void prune() noexcept {
    std::vector<UnheldName>& unheld = state().unheld;
    for (std::size_t i = 0; i < unheld.size();) {
        const KsObjBin* bin = unheld[i].bin;
        if (findBin(unheld[i].name) == bin) {
            ++i;
            continue;
        }
        const Record* record = state().records.find(bin);
        if (record && record->unheld)
            erase(bin);  // moves the last entry to i
        else
            dropUnheldName(bin);
    }
    // The room kept for holds that went goes back once none is left.
    if (unheld.empty() && state().holding == 0)
        std::vector<UnheldName>().swap(unheld);
}

std::size_t unheldRecords() noexcept {
    return state().unheld.size();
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
    return state().holding;
}

}  // namespace Ledger
}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
