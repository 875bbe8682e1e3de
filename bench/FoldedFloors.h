// The registry's floors: hash maps of folded names, each looked up through a view of its query.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <boost/unordered/unordered_flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "DsLargeTable.h"
#include "FoldedKeys.h"

namespace bench {

// The tables of the floors get huge pages as the library's do.
template <class Value>
using FloorAllocator = TALVOR::KELM::Ds::LargeTableAllocator<Value>;

using AbslFloorMap = absl::flat_hash_map<std::string, void*, FoldedHash, FoldedEqual,
                                         FloorAllocator<std::pair<const std::string, void*>>>;
using BoostFloorMap =
    boost::unordered_flat_map<std::string, void*, FoldedHash, FoldedEqual,
                              FloorAllocator<std::pair<const std::string, void*>>>;
using StdFloorMap = std::unordered_map<std::string, void*, FoldedHash, FoldedEqual,
                                       FloorAllocator<std::pair<const std::string, void*>>>;

// A floor: one of those maps holding the folded names, as a performance
// engineer would key the registry with the same hash.
template <class Map>
class FoldedFloor {
public:
    void clear() { table_.clear(); }
    void reserve(std::size_t count) { table_.reserve(count); }
    bool find(const char* name) const {
        return table_.find(std::string_view(name)) != table_.end();
    }
    void insert(const char* name) { table_.emplace(folded(name), nullptr); }
    void erase(const char* name) {
        const auto found = table_.find(std::string_view(name));
        if (found != table_.end())
            table_.erase(found);
    }

private:
    static std::string folded(const char* name) {
        std::string text(name);
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    }

    Map table_;
};

}  // namespace bench
