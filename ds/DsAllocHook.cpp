// The library's own global allocation functions, forwarding to the test hook of DsAllocHook.h.
#include "DsAllocHook.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#if defined(__GLIBCXX__)
// libstdc++ declares std::string's members as instantiated in its own DLL,
// where they allocate with that DLL's operator new; instantiated here, the
// library's strings allocate through the operators below like the rest.
template class std::basic_string<char>;
#endif

namespace {

// The defaults: the C runtime's heap, which the test program's allocator shares.
void* mallocAtLeastOne(std::size_t size) {
    return std::malloc(size ? size : 1);
}
void freeMemory(void* memory) {
    std::free(memory);
}

std::atomic<DsAllocateFn> g_allocate{&mallocAtLeastOne};
std::atomic<DsReleaseFn> g_release{&freeMemory};

void* allocateOrNull(std::size_t size) noexcept {
    return g_allocate.load(std::memory_order_acquire)(size);
}

void* allocateOrThrow(std::size_t size) {
    if (void* memory = allocateOrNull(size))
        return memory;
    throw std::bad_alloc();
}

void releaseMemory(void* memory) noexcept {
    if (memory)
        g_release.load(std::memory_order_acquire)(memory);
}

}  // namespace

extern "C" void DsAllocHookSet(DsAllocateFn allocate, DsReleaseFn release) {
    if (!allocate != !release)
        return;
    g_allocate.store(allocate ? allocate : &mallocAtLeastOne, std::memory_order_release);
    g_release.store(release ? release : &freeMemory, std::memory_order_release);
}

void* operator new(std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void operator delete(void* memory) noexcept {
    releaseMemory(memory);
}
void operator delete[](void* memory) noexcept {
    releaseMemory(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    releaseMemory(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    releaseMemory(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    releaseMemory(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    releaseMemory(memory);
}
