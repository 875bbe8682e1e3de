// A text buffer with guard bytes behind it, to see whether a platform call
// writes past the size it was given and whether it NUL-terminates.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Verdict.h"

class Canary {
public:
    /// A buffer of \p size bytes, all of them and the guard set to a mark.
    explicit Canary(std::size_t size) : size_(size), bytes_(size + kGuard, kMark) {}

    char* data() { return bytes_.data(); }
    int size() const { return static_cast<int>(size_); }
    /// Whether a byte behind the given size changed.
    bool overrun() const {
        for (std::size_t i = size_; i < bytes_.size(); ++i)
            if (bytes_[i] != kMark)
                return true;
        return false;
    }
    /// Whether a NUL lies within the given size.
    bool terminated() const { return std::memchr(bytes_.data(), '\0', size_) != nullptr; }
    /// The text, when terminated() holds.
    const char* text() const { return bytes_.data(); }

private:
    static constexpr std::size_t kGuard = 64;
    static constexpr char kMark = '#';
    std::size_t size_;
    std::vector<char> bytes_;
};

/// Records in \p verdict a write past the buffer's size or a missing NUL
/// within it, for the call \p call; true when neither happened.
inline bool checkBounded(Verdict& verdict, const Canary& buffer, const std::string& call) {
    return verdict.check(!buffer.overrun(), call + ": wrote past the size") &&
           verdict.check(buffer.terminated(), call + ": no NUL within the size");
}
