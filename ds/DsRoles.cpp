// The roles in which the library's Databases wrap each bin record.
#include "DsRoles.h"

namespace TALVOR {
namespace KELM {
namespace Ds {
namespace Roles {

namespace {

Table& table() {
    static Table instance;
    return instance;
}

int& countOf(Wrappers& wrappers, Role role) {
    return role == Role::Buffer ? wrappers.buffers : wrappers.targets;
}

// Adds one wrapper of `role` to `bin`. The table was reserved for one more
// entry when `room` was made, so inserting its node neither allocates nor
// rehashes.
void add(const KsObjBin* bin, Role role, Table::node_type& room) noexcept {
    Table& wrapped = table();
    auto it = wrapped.find(bin);
    if (it == wrapped.end()) {
        room.key() = bin;
        room.mapped() = Wrappers();
        it = wrapped.insert(std::move(room)).position;
    }
    ++countOf(it->second, role);
}

void remove(const KsObjBin* bin, Role role) noexcept {
    Table& wrapped = table();
    auto it = wrapped.find(bin);
    if (it == wrapped.end())
        return;
    --countOf(it->second, role);
    if (it->second.buffers <= 0 && it->second.targets <= 0)
        wrapped.erase(it);
}

}  // namespace

Room::Room() {
    Table scratch;
    scratch.emplace(nullptr, Wrappers());
    node_ = scratch.extract(scratch.begin());
    Table& wrapped = table();
    wrapped.reserve(wrapped.size() + 1);
}

void Mark::set(const KsObjBin* bin, Role role, Room& room) noexcept {
    reset();
    if (!bin)
        return;
    add(bin, role, room.node_);
    bin_ = bin;
    role_ = role;
}

void Mark::move(const KsObjBin* bin, Room& room) noexcept {
    set(bin, role_, room);
}

void Mark::reset() noexcept {
    if (bin_)
        remove(bin_, role_);
    bin_ = nullptr;
}

bool wrappedAs(const KsObjBin* bin, Role role) noexcept {
    Table& wrapped = table();
    auto it = wrapped.find(bin);
    return it != wrapped.end() && countOf(it->second, role) > 0;
}

std::size_t wrappedBins() noexcept {
    return table().size();
}

}  // namespace Roles
}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
