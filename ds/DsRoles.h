// The roles in which the library's Databases wrap each bin record.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "KsObj.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

/// Which bins the library wraps as a document's buffer or target. The object
/// manager's records carry no mark the library may read, so binding and
/// rename ask here whether a bin in memory already plays the other role.
namespace Roles {

enum class Role : unsigned char { Buffer, Target };

/// How many Databases wrap one bin in each role.
struct Wrappers {
    int buffers = 0;
    int targets = 0;
};

using Table = std::unordered_map<const KsObjBin*, Wrappers>;

/// Room for one more bin in the table, made before the platform calls that
/// change anything, so that recording a role cannot fail afterwards.
class Room {
public:
    /// May throw std::bad_alloc.
    Room();
    Room(Room&&) noexcept = default;
    Room& operator=(Room&&) noexcept = default;

private:
    friend class Mark;
    Table::node_type node_;
};

/// One Database's role on one bin, for the Database's lifetime: recorded
/// by set() or moved to another bin by move(), forgotten by reset() and by
/// the destructor. Never reads the bin.
class Mark {
public:
    Mark() = default;
    ~Mark() { reset(); }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

    /// Records `role` on `bin`, using `room` when the bin is new to the table.
    void set(const KsObjBin* bin, Role role, Room& room) noexcept;
    /// Moves the role to `bin`.
    void move(const KsObjBin* bin, Room& room) noexcept;
    void reset() noexcept;

private:
    const KsObjBin* bin_ = nullptr;
    Role role_ = Role::Buffer;
};

/// Whether a Database of the library wraps `bin` in `role`.
bool wrappedAs(const KsObjBin* bin, Role role) noexcept;
/// Bins in the table: those some Database wraps.
std::size_t wrappedBins() noexcept;

}  // namespace Roles

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
