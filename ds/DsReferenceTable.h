// A document's referenced bins, a map made at its first entry: most documents have none.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace TALVOR {
namespace KELM {
namespace Ds {

/// A std::map behind a pointer that stays null while the map would be
/// empty, so that a document without entries spends one pointer on them.
/// Reads of an absent map see an empty one, shared and never written:
/// only an iterator of an entry, which an absent map has none of, may be
/// handed to extract(). A map is made only by reserve(), and clear() frees it.
template <class Map>
class LazyMap {
public:
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;

    iterator begin() noexcept { return map().begin(); }
    iterator end() noexcept { return map().end(); }
    const_iterator begin() const noexcept { return map().begin(); }
    const_iterator end() const noexcept { return map().end(); }
    template <class Key>
    iterator find(const Key& key) {
        return map().find(key);
    }
    std::size_t size() const noexcept { return map_ ? map_->size() : 0; }

    /// Room to adopt() a map without allocating; may throw std::bad_alloc.
    void reserve() {
        if (!map_)
            map_ = std::make_unique<Map>();
    }
    /// Swaps `entries` in, after reserve(); never allocates. An empty map
    /// is freed.
    void adopt(Map& entries) noexcept {
        if (!map_)
            return;
        map_->swap(entries);
        if (map_->empty())
            map_.reset();
    }
    void clear() noexcept { map_.reset(); }
    typename Map::node_type extract(const_iterator entry) { return map_->extract(entry); }
    void insert(typename Map::node_type&& entry) { map_->insert(std::move(entry)); }

private:
    Map& map() const noexcept { return map_ ? *map_ : absent(); }
    static Map& absent() noexcept {
        static Map empty;
        return empty;
    }

    std::unique_ptr<Map> map_;
};

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
