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

void adviseLargeTable(void* memory, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only the whole huge pages inside blocks of 32 MB or more, so that
    // nothing beside the block is touched. A large free block of the C
    // library's heap, handed out again, is already backed by small pages,
    // which advice would not change: those are collapsed into huge pages at
    // once, which leaves no lasting advice on heap memory that outlives the
    // table. Memory mapped afresh has no pages to collapse; advice makes its
    // first faults take huge pages, and goes with the mapping when it is
    // freed.
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    constexpr std::size_t kLarge = std::size_t(32) << 20;
    if (!memory || bytes < kLarge)
        return;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    // Advice only: a failure changes nothing.
    if (first < last &&
        madvise(reinterpret_cast<void*>(first), last - first, MADV_COLLAPSE) != 0)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
