// A window of an open-addressing table's tag bytes, scanned for one tag and for empty slots at
// once.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "DsWordHash.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

// A tag byte a slot, 0 for an empty one. A window is read in one load from
// any slot on (the table repeats its first tags past its end), and its scan
// marks the slots of the window with a given tag and the empty ones, a bit
// (or a byte's high bit) a slot, in slot order.
namespace TagWindow {
#if defined(__SSE2__)
// Sixteen slots a window, compared by SSE2, one bit a slot.
constexpr std::size_t kWindow = 16;
constexpr unsigned kBitsPerSlot = 1;
struct Scan {
    std::uint64_t match;  // the slots whose tag is the one looked for
    std::uint64_t empty;  // the empty slots
};
inline Scan scan(const std::uint8_t* tags, std::uint8_t tag) noexcept {
    const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tags));
    const int match =
        _mm_movemask_epi8(_mm_cmpeq_epi8(window, _mm_set1_epi8(static_cast<char>(tag))));
    const int empty = _mm_movemask_epi8(_mm_cmpeq_epi8(window, _mm_setzero_si128()));
    return {static_cast<std::uint64_t>(static_cast<unsigned>(match)),
            static_cast<std::uint64_t>(static_cast<unsigned>(empty))};
}
#else
// Eight slots a window, compared a word at a time, the high bit of each byte.
constexpr std::size_t kWindow = 8;
constexpr unsigned kBitsPerSlot = 8;
struct Scan {
    std::uint64_t match;
    std::uint64_t empty;
};
// The high bit of each byte of `tags` equal to `tag`, exactly: the sum of a
// byte's low seven bits and 0x7F sets its high bit when they are not all
// zero, and never carries into the next byte.
inline std::uint64_t bytesEqualTo(std::uint64_t tags, std::uint8_t tag) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    const std::uint64_t differ = tags ^ (tag * kOnes);
    const std::uint64_t low7 = ~kHighBits;
    return ~(((differ & low7) + low7) | differ) & kHighBits;
}
inline Scan scan(const std::uint8_t* tags, std::uint8_t tag) noexcept {
    const std::uint64_t window = WordHash::loadWord(reinterpret_cast<const char*>(tags));
    return {bytesEqualTo(window, tag), bytesEqualTo(window, 0)};
}
// The high bit of the lowest zero byte of `tags`, and perhaps of bytes above
// it (where the subtraction's borrow reaches them), in 32-bit arithmetic.
inline std::uint32_t zeroBytesFromLowest(std::uint32_t tags) noexcept {
    return (tags - 0x01010101u) & ~tags & 0x80808080u;
}
#endif
// The bits of `slots` below the first bit of `stop` (all of them when it is zero).
inline std::uint64_t before(std::uint64_t slots, std::uint64_t stop) noexcept {
    return stop ? slots & ((stop & (~stop + 1)) - 1) : slots;
}
// Which slot of the window the lowest bit set in `slots` (not zero) marks.
inline std::size_t firstSlot(std::uint64_t slots) noexcept {
#if defined(__GNUC__)
    return static_cast<std::size_t>(__builtin_ctzll(slots)) / kBitsPerSlot;
#else
    std::size_t bit = 0;
    while (!(slots & 1u)) {
        slots >>= 1;
        ++bit;
    }
    return bit / kBitsPerSlot;
#endif
}

// What the start of a window tells a probe for `tag`: that it misses (an
// empty slot comes before any slot of the tag), or else the first slot of
// the tag, kWindow when the window holds none.
struct Lead {
    bool miss;
    std::size_t first;
};
#if defined(__SSE2__)
inline Lead lead(const std::uint8_t* tags, std::uint8_t tag) noexcept {
    const Scan window = scan(tags, tag);
    if (window.empty && !before(window.match, window.empty))
        return {true, kWindow};
    return {false, window.match ? firstSlot(window.match) : kWindow};
}
#else
// Four slots at a time, in 32-bit words, which a 32-bit processor takes
// without pairs of registers: most windows answer from their first four.
// Both tests of a word are exact at their lowest byte, and a wrong byte of
// the match test lies above a right one, so the answer is exact.
inline Lead lead(const std::uint8_t* tags, std::uint8_t tag) noexcept {
    const auto* bytes = reinterpret_cast<const char*>(tags);
    const std::uint32_t pattern = tag * 0x01010101u;
    for (std::size_t quarter = 0; quarter < kWindow; quarter += 4) {
        const auto word = static_cast<std::uint32_t>(WordHash::loadHalfWord(bytes + quarter));
        const std::uint32_t empties = zeroBytesFromLowest(word);
        const std::uint32_t matches = zeroBytesFromLowest(word ^ pattern);
        if (matches && (!empties || (matches & ((empties & (0u - empties)) - 1))))
            return {false, quarter + firstSlot(matches)};
        if (empties)
            return {true, kWindow};
    }
    return {false, kWindow};
}
#endif
}  // namespace TagWindow

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
