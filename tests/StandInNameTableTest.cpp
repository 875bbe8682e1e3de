// The stand-in's pooled table of bins by name agrees with a std::map driven
// at random: names up to the pool's largest block and past it, entries
// replaced, removed one by one and by a predicate, and the table cleared.
#include "StandInNameTable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Table = StandIn::Detail::NameTable<int>;
using Model = std::map<std::string, int>;

void expectSame(Table& table, const Model& model) {
    ASSERT_EQ(table.size(), model.size());
    std::vector<std::string> names;
    for (std::string_view name : table.sortedNames())
        names.emplace_back(name);
    std::vector<std::string> expected;
    for (const auto& entry : model)
        expected.push_back(entry.first);
    ASSERT_EQ(names, expected);
    for (const auto& entry : model) {
        const auto found = table.find(entry.first);
        ASSERT_NE(found, table.end()) << entry.first;
        EXPECT_EQ(found->second, entry.second) << entry.first;
        // The table's own copy of the name, NUL-terminated.
        EXPECT_EQ(found->first.data()[found->first.size()], '\0');
    }
}

TEST(StandInNameTable, AgreesWithAMapAtRandom) {
    std::mt19937 random(20270103);
    // Few distinct names, so that entries come back; lengths about the
    // pool's largest block, and the empty name.
    const std::size_t lengths[] = {0,
                                   1,
                                   7,
                                   15,
                                   16,
                                   31,
                                   255,
                                   Table::kPooledName - 1,
                                   Table::kPooledName,
                                   Table::kPooledName + 1,
                                   600};
    std::vector<std::string> names;
    for (std::size_t length : lengths)
        for (char letter = 'a'; letter < 'a' + 12; ++letter)
            names.push_back(std::string(length, letter));
    Table table;
    Model model;
    for (int step = 0; step < 20000; ++step) {
        const std::string& name = names[random() % names.size()];
        const int value = static_cast<int>(random() % 1000);
        switch (random() % 8) {
        case 0:
        case 1:
        case 2: {
            // Through a copy that goes away: the table must keep its own.
            std::string passing = name;
            table[passing] = value;
            model[name] = value;
            break;
        }
        case 3:
            table.emplace(name, value);
            model.emplace(name, value);
            break;
        case 4:
        case 5: {
            const auto found = table.find(name);
            ASSERT_EQ(found != table.end(), model.count(name) == 1) << name;
            if (found != table.end()) {
                table.erase(found);
                model.erase(name);
            }
            break;
        }
        case 6: {
            const int threshold = value;
            table.eraseIf([&](int held) { return held < threshold / 20; });
            for (auto entry = model.begin(); entry != model.end();)
                entry = entry->second < threshold / 20 ? model.erase(entry) : std::next(entry);
            break;
        }
        default:
            if (step % 997 == 0) {
                table.clear();
                model.clear();
            }
            break;
        }
        if (step % 50 == 0)
            expectSame(table, model);
    }
    expectSame(table, model);
}

}  // namespace
