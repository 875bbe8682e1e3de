// Counting and failing replacement of the global allocation functions, for
// test programs that check allocation counts or out-of-memory behaviour.
// Include it in exactly one source file of a test program.
//
// The replacement reaches the library where the platform resolves operator
// new across shared libraries (ELF), or where the library is built with
// DS_TEST_ALLOC_HOOK: then its own operator new forwards to tryAllocate()
// (ds/DsAllocHook.h), as on Windows, where each DLL binds its own. Elsewhere
// tests ask reachesLibrary() and skip when it is false.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "DocumentSystem.h"
#if defined(DS_TEST_ALLOC_HOOK)
#include "DsAllocHook.h"
#endif

namespace AllocHook {

inline std::atomic<long> allocations{0};  // successful allocations so far
inline std::atomic<long> countdown{0};    // > 0: fail when it reaches 0
inline std::atomic<long> failures{0};     // allocations made to fail
inline std::atomic<long> counted{0};      // successful allocations not exempted

/// When set and true, the allocation under way is neither failed nor
/// counted by count() (for instance one the platform makes for itself).
inline bool (*exempt)() = nullptr;

/// Makes the n-th allocation from now fail (n >= 1), and only that one.
inline void failNth(long n) {
    countdown = n;
}
/// Stops failing allocations.
inline void disarm() {
    countdown = 0;
}

inline bool shouldFail() {
    long left = countdown.load();
    while (left > 0) {
        if (countdown.compare_exchange_weak(left, left - 1))
            return left == 1 && (++failures, true);
    }
    return false;
}

/// One allocation, counted or made to fail; null when it fails. The
/// library's hooked operator new calls it as well as this program's.
inline void* tryAllocate(std::size_t size) noexcept {
    const bool exempted = exempt && exempt();
    if (!exempted && shouldFail())
        return nullptr;
    void* p = std::malloc(size ? size : 1);
    if (!p)
        return nullptr;
    ++allocations;
    if (!exempted)
        ++counted;
    return p;
}

inline void* allocate(std::size_t size) {
    if (void* p = tryAllocate(size))
        return p;
    throw std::bad_alloc();
}

/// Frees what either side allocated: both use the C runtime's heap.
inline void release(void* p) noexcept {
    std::free(p);
}

#if defined(DS_TEST_ALLOC_HOOK)
/// Sets the library's hook when the program starts and clears it at exit.
/// The library's allocations made before, and their frees after, use the
/// same std::malloc and std::free.
struct LibraryHook {
    LibraryHook() { DsAllocHookSet(&tryAllocate, &release); }
    ~LibraryHook() { DsAllocHookSet(nullptr, nullptr); }
};
inline const LibraryHook library_hook;
#endif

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

#if defined(_WIN32) && defined(__GLIBCXX__)
// libstdc++'s DLL holds std::string's members and allocates there with its
// own operator new; instantiated in this program, they use the one below.
template class std::basic_string<char>;
#endif

void* operator new(std::size_t size) {
    return AllocHook::allocate(size);
}
void* operator new[](std::size_t size) {
    return AllocHook::allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocHook::tryAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocHook::tryAllocate(size);
}
void operator delete(void* p) noexcept {
    AllocHook::release(p);
}
void operator delete[](void* p) noexcept {
    AllocHook::release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    AllocHook::release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    AllocHook::release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    AllocHook::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    AllocHook::release(p);
}
