// The library's own record of the bins it obtained and the reference holds it counts.
#include "DsLedger.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "DsBinNames.h"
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

// The records by bin address: open addressing with linear probing, so that
// a record costs its slot alone. The first slots are inline: an empty table
// allocates nothing and always has room for a few records, so that a
// callback that empties the table cannot take back room reserved before
// it. reserve() is the only call that allocates; it grows the table
// geometrically and shrinks a sparse one; a table that empties gives its
// memory back.
class RecordTable {
public:
    // Empty slots hold a null bin, so null is never found.
    Record* find(const KsObjBin* bin) noexcept {
        if (!bin)
            return nullptr;
        for (std::size_t i = home(bin);; i = next(i)) {
            if (slots_[i].bin == bin)
                return &slots_[i].record;
            if (!slots_[i].bin)
                return nullptr;
        }
    }
    // A fresh record for a bin that has none, or null when no room is left.
    Record* insert(const KsObjBin* bin) noexcept {
        if (!bin || !roomFor(size_ + 1, capacity_))
            return nullptr;
        std::size_t i = home(bin);
        while (slots_[i].bin)
            i = next(i);
        slots_[i] = Slot{bin, Record()};
        ++size_;
        return &slots_[i].record;
    }
    // Removes the record of `bin`, shifting the probe run after it back.
    void erase(const KsObjBin* bin) noexcept {
        if (!bin)
            return;
        std::size_t hole = home(bin);
        while (slots_[hole].bin != bin) {
            if (!slots_[hole].bin)
                return;
            hole = next(hole);
        }
        for (std::size_t i = next(hole); slots_[i].bin; i = next(i)) {
            const std::size_t wanted = home(slots_[i].bin);
            const bool stays = hole < i ? (wanted > hole && wanted <= i) : (wanted > hole || wanted <= i);
            if (!stays) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = Slot();
        if (--size_ == 0 && slots_ != inline_) {
            slots_ = inline_;
            capacity_ = kInlineSlots;
            std::vector<Slot>().swap(heap_);
        }
    }
    // Room for `more` records; may throw std::bad_alloc.
    void reserve(std::size_t more) {
        const std::size_t wanted = size_ + more;
        const bool sparse = capacity_ > 4 * kInlineSlots && wanted * 16 < capacity_;
        if (roomFor(wanted, capacity_) && !sparse)
            return;
        std::size_t capacity = kInlineSlots;
        while (!roomFor(2 * wanted, capacity))
            capacity *= 2;
        std::vector<Slot> old;
        if (slots_ == inline_)
            old.assign(inline_, inline_ + kInlineSlots);  // may throw: nothing changed yet
        else
            old.swap(heap_);
        // Below nothing throws once the new slots are there; the inline
        // slots are left empty, ready for when the table empties.
        if (capacity > kInlineSlots) {
            try {
                std::vector<Slot>(capacity).swap(heap_);
            } catch (...) {
                if (slots_ != inline_)
                    old.swap(heap_);  // the table stays as it was
                throw;
            }
            slots_ = heap_.data();
        } else {
            slots_ = inline_;
        }
        std::fill(inline_, inline_ + kInlineSlots, Slot());
        capacity_ = capacity;
        size_ = 0;
        for (const Slot& slot : old)
            if (slot.bin)
                *insert(slot.bin) = slot.record;
    }
    template <class Visit>
    void forEach(Visit visit) const {
        for (std::size_t i = 0; i < capacity_; ++i)
            if (slots_[i].bin)
                visit(slots_[i].bin, slots_[i].record);
    }

private:
    struct Slot {
        const KsObjBin* bin = nullptr;
        Record record;
    };
    static constexpr std::size_t kInlineSlots = 16;

    // At most three quarters of the slots are used, so that probe runs stay short.
    static bool roomFor(std::size_t records, std::size_t capacity) noexcept {
        return records * 4 <= capacity * 3;
    }
    std::size_t home(const KsObjBin* bin) const noexcept {
        const std::uint64_t address = reinterpret_cast<std::uintptr_t>(bin);
        return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> 32) & (capacity_ - 1);
    }
    std::size_t next(std::size_t i) const noexcept { return (i + 1) & (capacity_ - 1); }

    Slot inline_[kInlineSlots];
    std::vector<Slot> heap_;
    Slot* slots_ = inline_;
    std::size_t capacity_ = kInlineSlots;
    std::size_t size_ = 0;
};

struct State {
    RecordTable records;
    std::uint32_t last_generation = 0;
};

State& state() {
    static State instance;
    return instance;
}

// The hash of a bin name as the object manager stores it: its first 255 bytes.
std::uint32_t hashOf(const char* name) noexcept {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    const unsigned char* byte = reinterpret_cast<const unsigned char*>(name);
    for (int length = 0; *byte && length < KELM_NAME_SIZE - 1; ++byte, ++length) {
        hash ^= *byte;
        hash *= 16777619u;
    }
    return hash;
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
    if (!bin)
        return nullptr;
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
    if (current(hold, found)) {
        --found->map_count;
        Record* record = state().records.find(found);
        --record->holds;
        if (!keep && record->holds <= 0 && record->role == Role::None)
            erase(found);
        return true;
    }
    // Stale: the bin left memory or a newcomer took its place. The hold
    // leaves the record of its own generation without touching any count;
    // a record whose bin no longer bears the entry's name goes with its
    // last hold, its role too, since its bin has left memory.
    Record* record = hold.bin ? state().records.find(hold.bin) : nullptr;
    if (record && record->generation == hold.generation) {
        --record->holds;
        if (record->holds <= 0 && (record->role == Role::None || found != hold.bin))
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
    if (bin)
        erase(bin);
}

Hold leftover(KsObjBin* bin) noexcept {
    const Record* record = bin ? state().records.find(bin) : nullptr;
    if (!record || record->holds != 0)
        return Hold();
    return Hold{bin, record->generation};
}

bool unheldStays(const Hold& mark, KsObjBin* found) noexcept {
    const Record* record = mark.bin ? state().records.find(mark.bin) : nullptr;
    if (!record || record->generation != mark.generation || record->holds != 0)
        return false;  // forgotten, made anew, or held again: not this mark's
    if (found == mark.bin)
        return true;
    erase(mark.bin);
    return false;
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
