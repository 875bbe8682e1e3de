// A table of records by bin address, for the ledger: open addressing with
// linear probing and inline first slots.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DsLargeTable.h"
#include "DsTableSize.h"
#include "KsObj.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

// The records by bin address: open addressing with linear probing, so that
// a record costs its slot alone. The first slots are inline: an empty table
// allocates nothing and always has room for a few records, so that a
// callback that empties the table cannot take back room reserved before
// it. reserve() is the only call that allocates; it grows the table
// geometrically, through TableSize's sizes to the first that has room, so
// that a table is at least half full right after it grows, and shrinks a
// sparse one; a table that empties gives its memory back.
//
// Why not boost::unordered_flat_map: after an erase that map may need to
// rehash on the next insert, and the ledger's release and rename passes
// insert records where nothing may allocate; its empty table has no room
// at all.
template <class Record>
class RecordTable {
public:
    // The slots kept inside the table, used while it is small.
    static constexpr std::size_t kInlineSlots = 16;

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
    // Brings the slot where a look-up of `bin` starts into the cache. The
    // pointer is only hashed, never read.
    void prefetch(const KsObjBin* bin) const noexcept { prefetchForWrite(&slots_[home(bin)]); }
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
            const bool stays =
                hole < i ? (wanted > hole && wanted <= i) : (wanted > hole || wanted <= i);
            if (!stays) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = Slot();
        if (--size_ == 0 && slots_ != inline_) {
            slots_ = inline_;
            capacity_ = kInlineSlots;
            LargeVector<Slot>().swap(heap_);
        }
    }
    // Room for `more` records; may throw std::bad_alloc, before it changes
    // anything.
    void reserve(std::size_t more) {
        const std::size_t wanted = size_ + more;
        const bool sparse = capacity_ > 4 * kInlineSlots && wanted * 16 < capacity_;
        if (roomFor(wanted, capacity_) && !sparse)
            return;
        // A sparse table shrinks to one with room for as many again.
        const std::size_t room = sparse ? 2 * wanted : wanted;
        std::size_t capacity = kInlineSlots;
        while (!roomFor(room, capacity))
            capacity = TableSize::grown(capacity);
        LargeVector<Slot> slots(capacity > kInlineSlots ? capacity : 0);
        // The records are placed anew from where they are now; the heap they
        // leave, if any, is in `slots` until the end of this scope. Only a
        // sparse table, on the heap, shrinks to the inline slots.
        const Slot* const from = slots_;
        const std::size_t from_capacity = capacity_;
        heap_.swap(slots);
        slots_ = capacity > kInlineSlots ? heap_.data() : inline_;
        if (slots_ == inline_)
            std::fill(inline_, inline_ + kInlineSlots, Slot());
        capacity_ = capacity;
        size_ = 0;
        for (std::size_t i = 0; i < from_capacity; ++i)
            if (from[i].bin)
                *insert(from[i].bin) = from[i].record;
        if (from == inline_)
            std::fill(inline_, inline_ + kInlineSlots, Slot());  // ready for when the table empties
    }
    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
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

    // At most three quarters of the slots are used, so that probe runs stay short.
    static bool roomFor(std::size_t records, std::size_t capacity) noexcept {
        return records * 4 <= capacity * 3;
    }
    // A bin's home is the hash of the kilobyte of memory it starts in: no
    // two bins start in one (a bin is larger), and a bin made where another
    // was freed a moment ago, at the same address or a few bytes beside
    // it, finds that one's slot still in the cache.
    static_assert(sizeof(KsObjBin) > 1024, "one bin starts in each kilobyte at most");
    std::size_t home(const KsObjBin* bin) const noexcept {
        const std::uint64_t kilobyte = reinterpret_cast<std::uintptr_t>(bin) >> 10;
        const std::uint64_t mixed = kilobyte * 0x9E3779B97F4A7C15ull;
        return TableSize::slotOf(static_cast<std::uint32_t>(mixed >> 32), capacity_);
    }
    std::size_t next(std::size_t i) const noexcept { return i + 1 == capacity_ ? 0 : i + 1; }

    Slot inline_[kInlineSlots];
    LargeVector<Slot> heap_;
    Slot* slots_ = inline_;
    std::size_t capacity_ = kInlineSlots;
    std::size_t size_ = 0;
};

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
