// The allocator of the library's large tables: on Linux, their memory is offered huge pages.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace TALVOR {
namespace KELM {
namespace Ds {

/// Asks the system to back the memory of a table of `bytes` bytes with huge
/// pages where it can: a look-up in a table of millions of entries then
/// misses the processor's address cache far less often. Only advice: it
/// changes no byte, and is ignored for tables under 4 MB and where the
/// system offers nothing of the kind.
void adviseLargeTable(void* memory, std::size_t bytes) noexcept;

/// Asks the processor to bring the cache line at `address` in ahead of a
/// write, where the compiler offers that; never faults, whatever the address.
inline void prefetchForWrite(const void* address) noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(address, 1);
#else
    (void)address;
#endif
}

/// The same ahead of a read.
inline void prefetchForRead(const void* address) noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(address, 0);
#else
    (void)address;
#endif
}

/// An allocator for the tables that grow with the registry: the library's
/// operator new, with adviseLargeTable() before the table is first written.
template <class T>
struct LargeTableAllocator {
    using value_type = T;

    LargeTableAllocator() = default;
    template <class U>
    LargeTableAllocator(const LargeTableAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        void* memory = ::operator new(count * sizeof(T));
        adviseLargeTable(memory, count * sizeof(T));
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t) noexcept { ::operator delete(memory); }

    template <class U>
    bool operator==(const LargeTableAllocator<U>&) const noexcept {
        return true;
    }
    template <class U>
    bool operator!=(const LargeTableAllocator<U>&) const noexcept {
        return false;
    }
};

/// A vector of one of those tables.
template <class T>
using LargeVector = std::vector<T, LargeTableAllocator<T>>;

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
