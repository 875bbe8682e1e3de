// Tally of the library's reference holds, by the bin record they were taken on.
#include "DsHolds.h"

#include <unordered_map>

namespace TALVOR {
namespace KELM {
namespace Ds {

namespace {

struct Tally {
    std::int32_t holds = 0;        // reference holds counted in the bin's map_count
    std::uint64_t generation = 0;  // changes when a newcomer takes the address
};

struct Ledger {
    std::unordered_map<const KsObjBin*, Tally> tallies;
    std::uint64_t last_generation = 0;
};

Ledger& ledger() {
    static Ledger instance;
    return instance;
}

Tally* find(const KsObjBin* bin) {
    auto& tallies = ledger().tallies;
    auto it = tallies.find(bin);
    return it == tallies.end() ? nullptr : &it->second;
}

}  // namespace

namespace Holds {

void observe(KsObjBin* bin) noexcept {
    Tally* tally = bin ? find(bin) : nullptr;
    if (tally && bin->map_count < tally->holds) {
        // Not the record the holds were taken on: a newcomer at its address.
        tally->holds = 0;
        tally->generation = ++ledger().last_generation;
    }
}

void prepare(KsObjBin* bin) {
    Ledger& state = ledger();
    auto inserted = state.tallies.try_emplace(bin);
    if (inserted.second)
        inserted.first->second.generation = ++state.last_generation;
}

Hold take(KsObjBin* bin) noexcept {
    observe(bin);
    Tally* tally = find(bin);
    if (!tally)
        return Hold();  // not prepared: no hold is counted
    ++bin->map_count;
    ++tally->holds;
    return Hold{bin, tally->generation};
}

bool current(const Hold& hold, KsObjBin* found) noexcept {
    if (!hold.bin || found != hold.bin)
        return false;
    observe(found);
    const Tally* tally = find(found);
    return tally && tally->generation == hold.generation && tally->holds > 0;
}

bool giveBack(const Hold& hold, KsObjBin* found) noexcept {
    if (current(hold, found)) {
        --found->map_count;
        --find(found)->holds;
        return true;
    }
    // Stale: the bin left memory or a newcomer took its place. The hold
    // leaves the tally of its own generation without touching any count; a
    // tally left with no hold goes, also a newcomer's that holds nothing.
    if (Tally* tally = hold.bin ? find(hold.bin) : nullptr) {
        if (tally->generation == hold.generation)
            --tally->holds;
        if (tally->holds <= 0)
            ledger().tallies.erase(hold.bin);
    }
    return false;
}

void forget(const KsObjBin* bin) noexcept {
    auto& tallies = ledger().tallies;
    auto it = tallies.find(bin);
    if (it != tallies.end() && it->second.holds <= 0)
        tallies.erase(it);
}

std::size_t tallied() noexcept {
    return ledger().tallies.size();
}

}  // namespace Holds

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
