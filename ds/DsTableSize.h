// The sizes the library's open-addressing tables step through, and where a hash lands in one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace TALVOR {
namespace KELM {
namespace Ds {
namespace TableSize {

// Tables take the sizes 16, 24, 32, 48, 64, 96, ...: a power of two or one
// and a half times one. A table that grows past three quarters full to the
// next size is then at least half full (56 % after the step of 4/3), where
// doubling would leave it 37.5 % full and leave the rest of its memory idle.
constexpr std::size_t kSmallest = 16;

inline bool isPowerOfTwo(std::size_t size) noexcept { return (size & (size - 1)) == 0; }

// The next size up: 16 -> 24 -> 32 -> 48 -> 64.
inline std::size_t grown(std::size_t size) noexcept {
    return isPowerOfTwo(size) ? size + size / 2 : size / 3 * 4;
}
// The next size down, which is under kSmallest below the smallest.
inline std::size_t shrunk(std::size_t size) noexcept {
    return isPowerOfTwo(size) ? size / 4 * 3 : size / 3 * 2;
}

// The slot of a 32-bit hash in a table of `size` slots: the high bits of
// the hash pick it, by multiplication rather than a mask, so that any size
// works.
inline std::size_t slotOf(std::uint32_t hash, std::size_t size) noexcept {
    return static_cast<std::size_t>((std::uint64_t(hash) * size) >> 32);
}

}  // namespace TableSize
}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
