// The floors' keys: the library's folding hash and a folding equality, each on a view of its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "DsWordHash.h"

namespace bench {

// The library's hash of a name, folded a word at a time as it is read: a
// folded key and any spelling of it hash alike, and a look-up hashes its
// query where it lies, copying nothing.
struct FoldedHash {
    using is_transparent = void;
    // Its last step mixes every bit into every other: Boost's flat map
    // takes it as it is, as the library's tables do.
    using is_avalanching = void;
    std::size_t operator()(std::string_view name) const noexcept {
        namespace wh = TALVOR::KELM::Ds::WordHash;
        return static_cast<std::size_t>(wh::hash(
            name.data(), name.size(), [](std::uint64_t word) { return wh::foldedWord(word); }));
    }
};

// Equality ignoring ASCII letter case, a word at a time.
struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        namespace wh = TALVOR::KELM::Ds::WordHash;
        if (a.size() != b.size())
            return false;
        std::size_t offset = 0;
        for (; offset + 8 <= a.size(); offset += 8) {
            if (wh::foldedWord(wh::loadWord(a.data() + offset)) !=
                wh::foldedWord(wh::loadWord(b.data() + offset)))
                return false;
        }
        const std::size_t rest = a.size() - offset;
        return rest == 0 || wh::foldedWord(wh::loadTail(a.data(), a.size(), rest)) ==
                                wh::foldedWord(wh::loadTail(b.data(), b.size(), rest));
    }
};

}  // namespace bench
