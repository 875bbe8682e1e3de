// Counting and failing replacement of the global allocation functions, for
// test programs that check allocation counts or out-of-memory behaviour.
// Include it in exactly one source file of a test program.
//
// The replacement reaches the library only where the platform resolves
// operator new across shared libraries (ELF); on Windows each DLL keeps its
// own, so tests ask reachesLibrary() and skip when it is false.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#include "DocumentSystem.h"

namespace AllocHook {

inline std::atomic<long> allocations{0};  // successful allocations so far
inline std::atomic<long> countdown{0};    // > 0: fail when it reaches 0
inline std::atomic<long> failures{0};     // allocations made to fail
inline std::atomic<long> counted{0};      // successful allocations not exempted

/// When set and true, the allocation under way is neither failed nor
/// counted by count() (for instance one the platform makes for itself).
inline bool (*exempt)() = nullptr;

/// Makes the n-th allocation from now fail (n >= 1), and only that one.
inline void failNth(long n) { countdown = n; }
/// Stops failing allocations.
inline void disarm() { countdown = 0; }

inline bool shouldFail() {
    long left = countdown.load();
    while (left > 0) {
        if (countdown.compare_exchange_weak(left, left - 1))
            return left == 1 && (++failures, true);
    }
    return false;
}

inline void* allocate(std::size_t size) {
    const bool exempted = exempt && exempt();
    if (!exempted && shouldFail())
        throw std::bad_alloc();
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    ++allocations;
    if (!exempted)
        ++counted;
    return p;
}

/// Whether allocations made inside the library come through this hook.
inline bool reachesLibrary() {
    long before = allocations.load();
    { TALVOR::KELM::Ds::Document probe(nullptr); }
    return allocations.load() != before;
}

/// Runs f, then reports how many allocations it made (exempted ones aside).
template <class F>
long count(F&& f) {
    long before = counted.load();
    f();
    return counted.load() - before;
}

}  // namespace AllocHook

void* operator new(std::size_t size) { return AllocHook::allocate(size); }
void* operator new[](std::size_t size) { return AllocHook::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return AllocHook::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return AllocHook::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
