// A document's lazily made map of referenced bins: against a plain map, across the absent and the
// made states.
#include <cstdint>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "DsReferenceTable.h"

namespace {

namespace ds = TALVOR::KELM::Ds;

using Map = std::map<std::string, int, std::less<>>;
using Lazy = ds::LazyMap<Map>;

void expectSame(Lazy& lazy, const Map& model) {
    ASSERT_EQ(lazy.size(), model.size());
    auto entry = lazy.begin();
    for (const auto& [key, value] : model) {
        ASSERT_NE(entry, lazy.end());
        EXPECT_EQ(entry->first, key);
        EXPECT_EQ(entry->second, value);
        ++entry;
    }
    EXPECT_EQ(entry, lazy.end());
    const Lazy& reader = lazy;
    EXPECT_EQ(static_cast<std::size_t>(std::distance(reader.begin(), reader.end())), model.size());
}

// An absent map reads as an empty one, and the empty map it reads is never
// written: another absent map still reads empty after a walk over the first.
TEST(LazyMap, AnAbsentMapIsEmpty) {
    Lazy absent;
    Lazy other;
    EXPECT_EQ(absent.size(), 0u);
    EXPECT_EQ(absent.begin(), absent.end());
    EXPECT_EQ(absent.find("x"), absent.end());
    for (auto& entry : absent)
        entry.second = 1;
    absent.clear();
    EXPECT_EQ(other.begin(), other.end());
    // adopt() without reserve() changes nothing and keeps what it was given.
    Map entries{{"a", 1}};
    absent.adopt(entries);
    EXPECT_EQ(absent.size(), 0u);
    EXPECT_EQ(entries.size(), 1u);
}

// Random rebuilds (a fresh map adopted, the old entries handed back),
// renames of an entry's key in place, changed values and clears, each
// followed by a comparison with the model.
TEST(LazyMap, FollowsAPlainMap) {
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    Lazy lazy;
    Map model;
    auto key = [&] { return "bin-" + std::to_string(random() % 12); };
    for (int step = 0; step < 20000; ++step) {
        switch (random() % 5) {
        case 0: {  // a rebuild: 0 to 5 entries replace the old ones
            Map fresh;
            for (std::size_t n = random() % 6; n > 0; --n)
                fresh[key()] = static_cast<int>(random() % 100);
            const Map expected = fresh;
            lazy.reserve();
            const Map old = model;
            lazy.adopt(fresh);
            EXPECT_EQ(fresh, old) << "the old entries come back";
            model = expected;
            break;
        }
        case 1: {  // a key renamed in place, where the entry is there
            const std::string from = key();
            const std::string to = key();
            const auto found = lazy.find(from);
            ASSERT_EQ(found == lazy.end(), model.count(from) == 0);
            if (found == lazy.end())
                break;
            auto node = lazy.extract(found);
            node.key() = to;
            lazy.insert(std::move(node));  // an entry of that name already there stays
            auto modelNode = model.extract(from);
            modelNode.key() = to;
            model.insert(std::move(modelNode));
            break;
        }
        case 2:
            for (auto& entry : lazy)
                entry.second += 1;
            for (auto& entry : model)
                entry.second += 1;
            break;
        case 3:
            if (random() % 4 == 0) {
                lazy.clear();
                model.clear();
            }
            break;
        default: {
            const std::string looked = key();
            const auto found = lazy.find(looked);
            ASSERT_EQ(found == lazy.end(), model.count(looked) == 0) << looked;
            if (found != lazy.end()) {
                EXPECT_EQ(found->second, model.at(looked));
            }
        }
        }
        expectSame(lazy, model);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
