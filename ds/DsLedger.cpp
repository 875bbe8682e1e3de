// The library's own record of the bins it obtained and the reference holds it counts.
#include "DsLedger.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "DsBinNames.h"
#include "KelmOm.h"

namespace TALVOR {
namespace KELM {
namespace Ds {
namespace Ledger {

namespace {

struct Record {
    std::string leftover_name;     // of a bin left in memory with no holder
    std::uint64_t name_hash = 0;   // of the name the library last knew the bin by
    std::uint64_t generation = 0;  // a new one for every record made at an address
    std::int32_t holds = 0;        // reference holds counted in the bin's map_count
    Role role = Role::None;
};

using Table = std::unordered_map<const KsObjBin*, Record>;

// Nodes made beforehand, so that inserting a record allocates nothing.
constexpr std::size_t kSpareNodes = 4;

struct State {
    Table records;
    Table nursery;  // always empty: spare nodes are made here
    std::vector<Table::node_type> spares;
    std::uint64_t last_generation = 0;
};

State& state() {
    static State instance;
    return instance;
}

// The hash of a bin name as the object manager stores it: its first 255 bytes.
std::uint64_t hashOf(const char* name) noexcept {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    const unsigned char* byte = reinterpret_cast<const unsigned char*>(name);
    for (int length = 0; *byte && length < KELM_NAME_SIZE - 1; ++byte, ++length) {
        hash ^= *byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Frees the record's node; an empty table gives its buckets back too, so that
// what the next records allocate does not depend on what came before.
void erase(Table::iterator position) noexcept {
    State& ledger = state();
    ledger.records.erase(position);
    if (ledger.records.empty())
        Table().swap(ledger.records);
}

// The record kept for a bin in memory, or null. One that belongs to an
// earlier record at that address is forgotten first. `binName`, the name the
// bin was found by, tells a newcomer that holds nothing; null: not known.
Record* valid(KsObjBin* bin, const char* binName) noexcept {
    if (!bin)
        return nullptr;
    Table& records = state().records;
    auto it = records.find(bin);
    if (it == records.end())
        return nullptr;
    Record& record = it->second;
    const bool newcomer = bin->map_count < record.holds ||
                          (record.holds == 0 && binName && record.name_hash != hashOf(binName));
    if (newcomer) {
        erase(it);
        return nullptr;
    }
    return &record;
}

// The record of a bin in memory, made from a spare node when there is none.
Record* ensure(KsObjBin* bin, const char* binName) noexcept {
    if (Record* record = valid(bin, binName))
        return record;
    State& ledger = state();
    if (ledger.spares.empty())
        return nullptr;  // no room reserved: nothing is recorded
    Table::node_type node = std::move(ledger.spares.back());
    ledger.spares.pop_back();
    node.key() = bin;
    node.mapped() = Record();
    node.mapped().name_hash = hashOf(binName);
    node.mapped().generation = ++ledger.last_generation;
    return &ledger.records.insert(std::move(node)).position->second;
}

}  // namespace

void reserve(std::size_t records) {
    State& ledger = state();
    ledger.spares.reserve(std::max(records, kSpareNodes));
    while (ledger.spares.size() < records) {
        ledger.nursery.emplace(nullptr, Record());
        ledger.spares.push_back(ledger.nursery.extract(ledger.nursery.begin()));
    }
    // Grown geometrically, so that a run of creations rehashes rarely.
    Table& table = ledger.records;
    const std::size_t wanted = table.size() + records;
    if (table.bucket_count() <= 1 || wanted > table.bucket_count() * table.max_load_factor())
        table.reserve(std::max<std::size_t>(2 * wanted, 16));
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
    if (!hold.bin || found != hold.bin)
        return false;
    const Record* record = valid(found, nullptr);
    return record && record->generation == hold.generation && record->holds > 0;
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
    Table& records = state().records;
    if (current(hold, found)) {
        --found->map_count;
        auto it = records.find(found);
        --it->second.holds;
        if (!keep && it->second.holds <= 0 && it->second.role == Role::None)
            erase(it);
        return true;
    }
    // Stale: the bin left memory or a newcomer took its place. The hold
    // leaves the record of its own generation without touching any count;
    // a record whose bin no longer bears the entry's name goes with its
    // last hold, its role too, since its bin has left memory.
    auto it = hold.bin ? records.find(hold.bin) : records.end();
    if (it != records.end() && it->second.generation == hold.generation) {
        --it->second.holds;
        if (it->second.holds <= 0 && (it->second.role == Role::None || found != hold.bin))
            erase(it);
    }
    return false;
}

void forget(const KsObjBin* bin) noexcept {
    Table& records = state().records;
    auto it = records.find(bin);
    if (it != records.end() && it->second.holds <= 0 && it->second.role == Role::None)
        erase(it);
}

void renamed(KsObjBin* bin, const char* binName) noexcept {
    Table& records = state().records;
    auto it = records.find(bin);
    if (it != records.end())
        it->second.name_hash = hashOf(binName);
}

void unmap(KsObjBin* bin, const char* binName) noexcept {
    OmBinUnMap(binName, 0);
    if (!bin)
        return;
    Table& records = state().records;
    auto it = records.find(bin);
    if (it != records.end())
        erase(it);
}

void leftover(KsObjBin* bin, std::string&& binName) noexcept {
    Table& records = state().records;
    auto it = records.find(bin);
    if (it != records.end() && it->second.holds == 0)
        it->second.leftover_name = std::move(binName);
}

void shrink() noexcept {
    State& ledger = state();
    // A bin left with no holder may have left memory since; its record goes
    // unless the bin still bears the name it was left under.
    for (auto it = ledger.records.begin(); it != ledger.records.end();) {
        const Record& record = it->second;
        auto next = std::next(it);
        if (record.holds == 0 && !record.leftover_name.empty() &&
            findBin(record.leftover_name.c_str()) != it->first)
            erase(it);
        it = next;
    }
    // An empty table gives back its buckets without allocating; a table that
    // still holds records keeps its size until it is empty.
    if (ledger.records.empty())
        Table().swap(ledger.records);
    Table().swap(ledger.nursery);
    std::vector<Table::node_type>().swap(ledger.spares);
}

std::size_t roles() noexcept {
    const Table& records = state().records;
    return static_cast<std::size_t>(std::count_if(
        records.begin(), records.end(), [](const auto& entry) { return entry.second.role != Role::None; }));
}

std::size_t held() noexcept {
    const Table& records = state().records;
    return static_cast<std::size_t>(std::count_if(
        records.begin(), records.end(), [](const auto& entry) { return entry.second.holds > 0; }));
}

}  // namespace Ledger
}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
