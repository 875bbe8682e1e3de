// A 64-bit hash of a byte string read eight bytes at a time, for the library's tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace TALVOR {
namespace KELM {
namespace Ds {
namespace WordHash {

// Eight bytes in memory order as a word, whatever the platform's byte
// order; the compiler makes one load of it where the order allows.
inline std::uint64_t loadWord(const char* bytes) noexcept {
    unsigned char buffer[8];
    std::memcpy(buffer, bytes, 8);
    return std::uint64_t(buffer[0]) | std::uint64_t(buffer[1]) << 8 |
           std::uint64_t(buffer[2]) << 16 | std::uint64_t(buffer[3]) << 24 |
           std::uint64_t(buffer[4]) << 32 | std::uint64_t(buffer[5]) << 40 |
           std::uint64_t(buffer[6]) << 48 | std::uint64_t(buffer[7]) << 56;
}

// Four and two bytes in memory order, as loadWord reads eight.
inline std::uint64_t loadHalfWord(const char* bytes) noexcept {
    unsigned char buffer[4];
    std::memcpy(buffer, bytes, 4);
    return std::uint64_t(buffer[0]) | std::uint64_t(buffer[1]) << 8 |
           std::uint64_t(buffer[2]) << 16 | std::uint64_t(buffer[3]) << 24;
}
inline std::uint64_t loadQuarterWord(const char* bytes) noexcept {
    unsigned char buffer[2];
    std::memcpy(buffer, bytes, 2);
    return std::uint64_t(buffer[0]) | std::uint64_t(buffer[1]) << 8;
}

// The first `count` (under eight) bytes, padded with zeros: two loads that
// overlap where `count` is not a power of two, rather than a byte at a time.
inline std::uint64_t loadPart(const char* bytes, std::size_t count) noexcept {
    if (count >= 4)
        return loadHalfWord(bytes) | loadHalfWord(bytes + count - 4) << (8 * (count - 4));
    if (count >= 2)
        return loadQuarterWord(bytes) | loadQuarterWord(bytes + count - 2) << (8 * (count - 2));
    return count == 1 ? static_cast<unsigned char>(bytes[0]) : 0;
}

// The last `count` (1 to 7) bytes of a text of `length` bytes, padded with
// zeros as loadPart pads them: one load of the text's last eight bytes when
// it has eight.
inline std::uint64_t loadTail(const char* text, std::size_t length, std::size_t count) noexcept {
    return length >= 8 ? loadWord(text + length - 8) >> (64 - 8 * count)
                       : loadPart(text + length - count, count);
}

// A word's eight bytes, in memory order.
inline void storeWord(std::uint64_t word, char* bytes) noexcept {
    unsigned char buffer[8];
    for (int i = 0; i < 8; ++i, word >>= 8)
        buffer[i] = static_cast<unsigned char>(word & 0xFF);
    std::memcpy(bytes, buffer, 8);
}

// Folds the ASCII capitals of eight bytes at once: a byte gets 0x20 added
// when it is below 0x80 and between 'A' and 'Z'. The sums stay within each
// byte, so no carry crosses into the next.
inline std::uint64_t foldedWord(std::uint64_t word) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    const std::uint64_t low7 = word & ~kHighBits;
    const std::uint64_t at_least_a = low7 + (0x80 - 'A') * kOnes;
    const std::uint64_t past_z = low7 + (0x80 - 'Z' - 1) * kOnes;
    const std::uint64_t capitals = at_least_a & ~past_z & ~word & kHighBits;
    return word | (capitals >> 2);
}

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t kSeed = kPrime3;

inline std::uint64_t rotl(std::uint64_t value, int bits) noexcept {
    return value << bits | value >> (64 - bits);
}

// One round of a multiplicative hash.
inline std::uint64_t mixWord(std::uint64_t hash, std::uint64_t word) noexcept {
    return rotl(hash ^ (word * kPrime2), 31) * kPrime1;
}

// The final mix, with the length.
inline std::uint64_t finish(std::uint64_t hash, std::size_t length) noexcept {
    hash ^= length;
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    return hash ^ (hash >> 32);
}

// The hash of `length` bytes, each word passed through `transform` first
// (and then to `visit`, with its offset; a last word of fewer bytes is
// padded with zeros).
template <class Transform, class Visit>
std::uint64_t hash(const char* bytes, std::size_t length, Transform transform,
                   Visit visit) noexcept {
    std::uint64_t hash = kSeed;
    std::size_t offset = 0;
    for (; offset + 8 <= length; offset += 8) {
        const std::uint64_t word = transform(loadWord(bytes + offset));
        visit(word, offset);
        hash = mixWord(hash, word);
    }
    if (offset < length) {
        const std::uint64_t word = transform(loadTail(bytes, length, length - offset));
        visit(word, offset);
        hash = mixWord(hash, word);
    }
    return finish(hash, length);
}

template <class Transform>
std::uint64_t hash(const char* bytes, std::size_t length, Transform transform) noexcept {
    return hash(bytes, length, transform, [](std::uint64_t, std::size_t) {});
}

inline std::uint64_t hash(const char* bytes, std::size_t length) noexcept {
    return hash(bytes, length, [](std::uint64_t word) { return word; });
}

}  // namespace WordHash
}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
