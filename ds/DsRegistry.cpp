// The registry's list of documents and its index by case-folded name.
#include "DsRegistry.h"

#include <algorithm>
#include <cstring>

#include "DocumentSystem.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

namespace {

// Grows a hash container geometrically so that one more element fits
// without a rehash (reserve(size + 1) may step one bucket at a time). A
// container that never allocated its buckets allocates them at its first
// insertion, so it gets them here.
template <class Map>
void makeRoomForOne(Map& map) {
    const float room = map.max_load_factor() * static_cast<float>(map.bucket_count());
    if (map.bucket_count() < 16 || static_cast<float>(map.size() + 1) > room)
        map.rehash(std::max<std::size_t>(16, 2 * map.bucket_count()));
}

// Grows a vector geometrically so that one more element fits.
template <class T>
void makeRoomForOne(std::vector<T>& items) {
    if (items.size() == items.capacity())
        items.reserve(std::max<std::size_t>(16, 2 * items.capacity()));
}

std::size_t lowestBit(std::size_t i) {
    return i & (~i + 1);
}

}  // namespace

Registry::NameKey Registry::keyOfName(const char* name) noexcept {
    // FNV-1a over the folded bytes.
    std::uint64_t hash = 14695981039346656037ull;
    std::size_t length = 0;
    for (; name[length] != '\0'; ++length) {
        hash ^= foldedByte(static_cast<unsigned char>(name[length]));
        hash *= 1099511628211ull;
    }
    return NameKey{name, length, static_cast<std::size_t>(hash ^ (hash >> 32))};
}

std::size_t Registry::NameHash::operator()(const NameKey& key) const noexcept {
    return key.hash;
}

bool Registry::NameEqual::operator()(const NameKey& a, const NameKey& b) const noexcept {
    if (a.hash != b.hash || a.length != b.length)
        return false;
    for (std::size_t i = 0; i < a.length; ++i) {
        if (foldedByte(static_cast<unsigned char>(a.text[i])) !=
            foldedByte(static_cast<unsigned char>(b.text[i])))
            return false;
    }
    return true;
}

Registry::NameKey Registry::keyOf(const Document* doc) noexcept {
    return keyOfName(doc->name());
}

Registry::Prepared Registry::prepare(Document* doc) {
    makeRoomForOne(slots_);
    makeRoomForOne(tree_);
    makeRoomForOne(listings_);
    makeRoomForOne(names_);
    Prepared prepared;
    listing_maker_.clear();
    prepared.listing = listing_maker_.extract(listing_maker_.emplace(doc, Listing{0, 0}).first);
    name_maker_.clear();
    prepared.name = name_maker_.extract(name_maker_.emplace(keyOf(doc), Named{doc, 0}));
    return prepared;
}

void Registry::list(Prepared&& prepared) noexcept {
    const std::uint64_t sequence = ++last_sequence_;
    const std::size_t slot = slots_.size();
    Document* doc = prepared.name.mapped().document;
    prepared.listing.mapped() = Listing{slot, sequence};
    prepared.name.mapped().sequence = sequence;
    slots_.push_back(doc);
    // The new tree entry covers the slots (slot + 1 - lowestBit(slot + 1), slot].
    const std::size_t position = slot + 1;
    tree_.push_back(1 + static_cast<long>(prefix(slot)) -
                    static_cast<long>(prefix(position - lowestBit(position))));
    listings_.insert(std::move(prepared.listing));
    names_.insert(std::move(prepared.name));
    ++live_;
}

Registry::Names::iterator Registry::entryOf(const Document* doc) noexcept {
    auto range = names_.equal_range(keyOf(doc));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.document == doc)
            return it;
    return names_.end();
}

void Registry::unlist(const Document* doc) noexcept {
    auto listing = listings_.find(doc);
    if (listing == listings_.end())
        return;
    const std::size_t slot = listing->second.slot;
    auto entry = entryOf(doc);
    if (entry != names_.end())
        names_.erase(entry);
    listings_.erase(listing);
    slots_[slot] = nullptr;
    addToTree(slot, -1);
    --live_;
    // Unlisted slots are dropped once they outnumber the listed ones: each
    // compaction is paid for by as many unlistings.
    if (slots_.size() >= 32 && live_ * 2 < slots_.size())
        compact();
}

Document* Registry::find(const char* name) const noexcept {
    if (!name)
        return nullptr;
    auto range = names_.equal_range(keyOfName(name));
    const Named* first = nullptr;
    for (auto it = range.first; it != range.second; ++it)
        if (!first || it->second.sequence < first->sequence)
            first = &it->second;
    return first ? first->document : nullptr;
}

bool Registry::cutTaken(const char* name, std::size_t cut, const Document* renamed) const noexcept {
    for (const Document* doc : slots_) {
        if (!doc || doc == renamed)
            continue;
        const char* other = doc->name();
        if (std::strlen(other) >= cut && std::memcmp(other, name, cut) == 0)
            return true;
    }
    return false;
}

std::uint64_t Registry::sequence(const Document* doc) const noexcept {
    auto listing = listings_.find(doc);
    return listing == listings_.end() ? 0 : listing->second.sequence;
}

Document* Registry::at(std::size_t index) const noexcept {
    if (live_ == slots_.size())
        return slots_[index];
    // The smallest position whose prefix count is index + 1.
    std::size_t position = 0;
    long remaining = static_cast<long>(index) + 1;
    std::size_t step = 1;
    while (step * 2 <= tree_.size())
        step *= 2;
    for (; step > 0; step /= 2) {
        if (position + step <= tree_.size() && tree_[position + step - 1] < remaining) {
            position += step;
            remaining -= tree_[position - 1];
        }
    }
    return slots_[position];
}

std::vector<Registry::Named> Registry::snapshot() const {
    std::vector<Named> listed;
    listed.reserve(live_);
    for (const Document* doc : slots_)
        if (doc)
            listed.push_back(
                Named{const_cast<Document*>(doc), listings_.find(doc)->second.sequence});
    return listed;
}

void Registry::shrink() noexcept {
    if (live_ != 0)
        return;
    std::vector<Document*>().swap(slots_);
    std::vector<long>().swap(tree_);
    Listings().swap(listings_);
    Names().swap(names_);
}

void Registry::unlinkName(const Document* doc) noexcept {
    if (!listings_.count(doc))
        return;
    auto entry = entryOf(doc);
    if (entry != names_.end())
        relinking_ = names_.extract(entry);
}

void Registry::relinkName(const Document* doc) noexcept {
    if (relinking_.empty() || relinking_.mapped().document != doc)
        return;
    // Back to the size the index had, so the insertion needs no rehash.
    relinking_.key() = keyOf(doc);
    names_.insert(std::move(relinking_));
}

void Registry::compact() noexcept {
    std::size_t next = 0;
    for (Document* doc : slots_) {
        if (!doc)
            continue;
        listings_.find(doc)->second.slot = next;
        slots_[next++] = doc;
    }
    slots_.resize(next);
    // Rebuilt in linear time: every slot counts 1, then each entry adds
    // itself to its parent.
    tree_.assign(next, 1);
    for (std::size_t position = 1; position <= next; ++position) {
        std::size_t parent = position + lowestBit(position);
        if (parent <= next)
            tree_[parent - 1] += tree_[position - 1];
    }
}

void Registry::addToTree(std::size_t slot, long delta) noexcept {
    for (std::size_t position = slot + 1; position <= tree_.size(); position += lowestBit(position))
        tree_[position - 1] += delta;
}

std::size_t Registry::prefix(std::size_t slots) const noexcept {
    long sum = 0;
    for (std::size_t position = slots; position > 0; position -= lowestBit(position))
        sum += tree_[position - 1];
    return static_cast<std::size_t>(sum);
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
