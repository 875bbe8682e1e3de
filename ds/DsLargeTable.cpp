// The allocator of the library's large tables: on Linux, their memory is offered huge pages.
#include "DsLargeTable.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace TALVOR {
namespace KELM {
namespace Ds {

void adviseLargeTable(void* memory, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only blocks the C library maps on their own are advised (glibc maps
    // every block of 32 MB or more), so that the advice goes with the block
    // when it is freed and never stays on heap memory reused for something
    // else; and only the whole huge pages inside the block, so that it never
    // reaches memory beside it.
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    constexpr std::size_t kMappedAlone = std::size_t(32) << 20;
    if (!memory || bytes < kMappedAlone)
        return;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    // Advice only: a failure changes nothing.
    if (first < last)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
