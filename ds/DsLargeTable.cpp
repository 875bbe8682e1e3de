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
    // Only whole huge pages inside the block are advised, so that the
    // advice never reaches memory beside it.
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    if (!memory || bytes < 2 * kHugePage)
        return;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (first < last)
        madvise(reinterpret_cast<void*>(first), last - first,
                MADV_HUGEPAGE);  // advice: a failure changes nothing
#else
    (void)memory;
    (void)bytes;
#endif
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
