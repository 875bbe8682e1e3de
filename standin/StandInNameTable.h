// The stand-in object manager's tables by name: flat hash tables whose names live in a pool.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory_resource>
#include <string_view>
#include <vector>

#include <boost/container_hash/hash.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

namespace StandIn {
namespace Detail {

// Values by name. The table copies each name it enters into a pool of its
// own, NUL-terminated, and gives the bytes back to the pool when the entry
// goes, so that a warm table enters and removes names without allocating
// (a platform call of a benchmark then costs what the object manager's
// bookkeeping costs, not the heap's). Entries come in no particular order.
template <class Value>
class NameTable {
    using Map = boost::unordered_flat_map<std::string_view, Value, boost::hash<std::string_view>>;

public:
    using iterator = typename Map::iterator;

    // Names up to this long are pooled; longer ones come from the heap.
    static constexpr std::size_t kPooledName = 256;

    NameTable() : pool_(poolOptions()) {}
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;
    ~NameTable() { clear(); }

    iterator begin() { return map_.begin(); }
    iterator end() { return map_.end(); }
    std::size_t size() const { return map_.size(); }

    iterator find(std::string_view name) { return map_.find(name); }
    // The value under `name`, entered value-initialised when there is none;
    // may throw std::bad_alloc, leaving the table as it was.
    Value& operator[](std::string_view name) {
        const iterator found = map_.find(name);
        if (found != map_.end())
            return found->second;
        const std::string_view key = keep(name);
        try {
            return map_.emplace(key, Value()).first->second;
        } catch (...) {
            drop(key);
            throw;
        }
    }
    // Enters `value` under `name` unless the name is there already.
    void emplace(std::string_view name, Value value) {
        if (map_.find(name) == map_.end())
            (*this)[name] = value;
    }
    void erase(iterator entry) {
        const std::string_view key = entry->first;
        map_.erase(entry);
        drop(key);
    }
    // Removes every entry whose value `remove` picks.
    template <class Pick>
    void eraseIf(Pick remove) {
        std::vector<std::string_view> keys;
        for (const auto& entry : map_)
            if (remove(entry.second))
                keys.push_back(entry.first);
        for (std::string_view key : keys)
            erase(map_.find(key));
    }
    // The names in byte order.
    std::vector<std::string_view> sortedNames() const {
        std::vector<std::string_view> names;
        names.reserve(map_.size());
        for (const auto& entry : map_)
            names.push_back(entry.first);
        std::sort(names.begin(), names.end());
        return names;
    }
    // Removes every entry and gives the pool's memory back.
    void clear() {
        for (const auto& entry : map_)
            drop(entry.first);
        map_.clear();
        pool_.release();
    }

private:
    static std::pmr::pool_options poolOptions() {
        std::pmr::pool_options options;
        options.largest_required_pool_block = kPooledName;
        return options;
    }
    // A copy of `name` with a NUL after it, from the pool.
    std::string_view keep(std::string_view name) {
        char* bytes = static_cast<char*>(pool_.allocate(name.size() + 1, 1));
        std::memcpy(bytes, name.data(), name.size());
        bytes[name.size()] = '\0';
        return std::string_view(bytes, name.size());
    }
    void drop(std::string_view key) noexcept {
        pool_.deallocate(const_cast<char*>(key.data()), key.size() + 1, 1);
    }

    std::pmr::unsynchronized_pool_resource pool_;
    Map map_;
};

}  // namespace Detail
}  // namespace StandIn
