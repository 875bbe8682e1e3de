// The allocator of the library's large tables: on Linux, their memory is offered huge pages.
#include "DsLargeTable.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#if !defined(MADV_COLLAPSE)
#define MADV_COLLAPSE 25  // Linux 6.1; older kernels refuse it
#endif
#endif

namespace TALVOR {
namespace KELM {
namespace Ds {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
namespace {

constexpr std::uintptr_t kSmallPage = 4096;

// Whether any small page of [first, last) is resident. Memory the C library
// has just mapped for a block of its own has none; a free block of its heap,
// handed out again, has. The range is asked in pieces so that the answer
// fits a fixed buffer.
bool anyPageResident(std::uintptr_t first, std::uintptr_t last) noexcept {
    unsigned char residency[512];
    constexpr std::uintptr_t kPiece = sizeof residency * kSmallPage;
    for (std::uintptr_t piece = first; piece < last; piece += kPiece) {
        const std::uintptr_t bytes = last - piece < kPiece ? last - piece : kPiece;
        if (mincore(reinterpret_cast<void*>(piece), bytes, residency) != 0)
            return true;  // unknown: treat as heap memory, which must keep no advice
        for (std::uintptr_t page = 0; page < bytes / kSmallPage; ++page)
            if (residency[page] & 1)
                return true;
    }
    return false;
}

}  // namespace
#endif

void adviseLargeTable(void* memory, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only the whole huge pages inside blocks of 4 MB or more (from there on
    // random look-ups outgrow what a small-page address cache covers), so
    // that nothing beside the block is touched. Advice lasts as long as the
    // mapping, so it is given only to memory mapped afresh for the block,
    // which goes with the block when it is freed; nothing of it is resident
    // yet, and its first faults take huge pages. Memory with resident pages
    // may be the heap's, which outlives the table: it is collapsed into huge
    // pages at once, which leaves no advice, and left as it is when the
    // kernel cannot (too old, or no huge page free).
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    constexpr std::size_t kLarge = std::size_t(4) << 20;
    if (!memory || bytes < kLarge)
        return;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (first >= last)
        return;
    // Advice only: a failure changes nothing.
    void* const range = reinterpret_cast<void*>(first);
    if (anyPageResident(first, last))
        madvise(range, last - first, MADV_COLLAPSE);
    else
        madvise(range, last - first, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
