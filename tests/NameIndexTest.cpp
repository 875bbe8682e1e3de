// The registry's name index: folded look-ups, equal names in listing order,
// growth and shrinking, against a plain model.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DsNameIndex.h"

namespace {

namespace ds = TALVOR::KELM::Ds;

// The index only compares documents, never reads them: addresses in an
// array stand for them.
ds::Document* fakeDocument(std::size_t i) {
    static char documents[4096];
    return reinterpret_cast<ds::Document*>(&documents[i % sizeof documents]);
}

std::string folded(std::string text) {
    for (char& c : text)
        c = static_cast<char>(ds::foldedByte(static_cast<unsigned char>(c)));
    return text;
}

// Every byte position of short (inline) and long names: a letter in either
// case matches, any other byte does not, and bytes past 0x7F never fold.
TEST(NameIndex, FoldsAsciiLettersAtEveryPositionAndNothingElse) {
    struct Case {
        std::string listed;
        std::string looked_up;
        bool found;
    };
    const std::string long_name(40, 'q');
    for (const std::string& base :
         {std::string("abcdefghijklmnopqrstuvwxyz"), long_name, std::string("0123456789-ABCD")}) {
        for (std::size_t at = 0; at < base.size(); ++at) {
            std::string upper = base, other = base, high = base, high_upper = base;
            upper[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(base[at])));
            other[at] = '~';
            high[at] = '\xE1';
            high_upper[at] = '\xC1';  // the same letter one case up in Latin-1
            const Case cases[] = {
                {base, upper, true},
                {upper, base, true},
                {base, other, false},
                {high, high_upper, false},
                {base, base.substr(0, at), false},
            };
            for (const Case& c : cases) {
                ds::NameIndex index;
                index.reserveOne();
                index.insert(ds::NameIndex::keyOf(c.listed.c_str()), c.listed.c_str(),
                             fakeDocument(1), 1);
                EXPECT_EQ(index.find(ds::NameIndex::keyOf(c.looked_up.c_str())) != nullptr, c.found)
                    << '"' << c.listed << "\" vs \"" << c.looked_up << '"';
            }
        }
    }
}

// Random insertions, removals and re-insertions under earlier sequences (a
// rename back to a name listed later), over few distinct names so that
// equal names crowd the probes, through growth and shrinking: every look-up
// answers the listed entry with the lowest sequence, as a model does.
TEST(NameIndex, AnswersTheFirstListedOfEqualNamesThroughChurn) {
    for (unsigned seed = 1; seed <= 10; ++seed) {
        std::mt19937 random(seed);
        const int distinct = 1 + static_cast<int>(random() % 200);
        std::vector<std::string> names;
        for (int i = 0; i < distinct; ++i)
            names.push_back((i % 2 ? "Part-" : "a-much-longer-part-name-") + std::to_string(i));
        // Each entry keeps its text alive here, as a document keeps its name.
        struct Listed {
            std::string text;
            std::uint64_t sequence;
        };
        std::map<std::size_t, Listed> listed;  // by document
        std::map<std::string, std::map<std::uint64_t, std::size_t>> model;
        ds::NameIndex index;
        std::uint64_t next_sequence = 0;
        std::size_t next_document = 0;
        for (int step = 0; step < 8000; ++step) {
            const bool remove = !listed.empty() && (random() % 100) < (step < 4000 ? 35 : 70);
            if (remove) {
                auto it = listed.begin();
                std::advance(it, static_cast<long>(random() % listed.size()));
                const std::size_t document = it->first;
                const Listed entry = it->second;
                ASSERT_EQ(
                    index.erase(ds::NameIndex::keyOf(entry.text.c_str()), fakeDocument(document)),
                    entry.sequence);
                model[folded(entry.text)].erase(entry.sequence);
                listed.erase(it);
                if (random() % 3 == 0) {
                    // Back under another name, keeping its sequence.
                    Listed moved{names[random() % names.size()], entry.sequence};
                    if (random() % 2)
                        moved.text = folded(moved.text);
                    auto& kept = listed[document] = moved;
                    index.insert(ds::NameIndex::keyOf(kept.text.c_str()), kept.text.c_str(),
                                 fakeDocument(document), kept.sequence);
                    model[folded(kept.text)][kept.sequence] = document;
                } else {
                    index.shrinkToFit();
                }
            } else {
                index.reserveOne();
                const std::size_t document = ++next_document % 4096;
                if (listed.count(document))
                    continue;
                auto& kept = listed[document] = {names[random() % names.size()], ++next_sequence};
                index.insert(ds::NameIndex::keyOf(kept.text.c_str()), kept.text.c_str(),
                             fakeDocument(document), kept.sequence);
                model[folded(kept.text)][kept.sequence] = document;
            }
            ASSERT_EQ(index.size(), listed.size());
            if (step % 50 != 0)
                continue;
            for (const std::string& name : names) {
                std::uint64_t sequence = 0;
                ds::Document* found = index.find(ds::NameIndex::keyOf(name.c_str()), &sequence);
                const auto& equal = model[folded(name)];
                if (equal.empty()) {
                    ASSERT_EQ(found, nullptr) << name << ", seed " << seed << ", step " << step;
                } else {
                    ASSERT_EQ(sequence, equal.begin()->first)
                        << name << ", seed " << seed << ", step " << step;
                    ASSERT_EQ(found, fakeDocument(equal.begin()->second));
                }
            }
        }
    }
}

// Names whose hashes agree in every bit the index compares before the
// bytes (the upper half and the tag's seven bits), found by search: only
// the bytes tell them apart, inline (18 bytes) and in the document's own
// name (30 bytes, equal in their first three words).
TEST(NameIndex, TellsApartNamesWhoseHashesAgree) {
    const struct {
        const char* listed;
        const char* other;
    } pairs[] = {
        {"doc-name-000110389", "doc-name-000240671"},
        {"a-long-document-name-000398440", "a-long-document-name-000435577"},
    };
    for (const auto& pair : pairs) {
        const ds::NameIndex::Key listed = ds::NameIndex::keyOf(pair.listed);
        const ds::NameIndex::Key other = ds::NameIndex::keyOf(pair.other);
        ASSERT_EQ(listed.hash >> 32, other.hash >> 32) << "the pair no longer collides";
        ASSERT_EQ(listed.hash & 0x7F, other.hash & 0x7F) << "the pair no longer collides";
        ds::NameIndex index;
        index.reserveOne();
        index.insert(listed, pair.listed, fakeDocument(1), 1);
        EXPECT_EQ(index.find(other), nullptr) << pair.other;
        EXPECT_EQ(index.find(ds::NameIndex::keyOf(folded(pair.listed).c_str())), fakeDocument(1));
        index.reserveOne();
        index.insert(other, pair.other, fakeDocument(2), 2);
        EXPECT_EQ(index.find(other), fakeDocument(2)) << pair.other;
        EXPECT_EQ(index.erase(listed, fakeDocument(1)), 1u);
        EXPECT_EQ(index.find(listed), nullptr) << pair.listed;
        EXPECT_EQ(index.find(other), fakeDocument(2)) << pair.other;
    }
}

// A table that grows is still at least 40 % full right after it grows, so
// that a large index keeps little of its memory idle.
TEST(NameIndex, GrowsToATableAtLeastFortyPercentFull) {
    ds::NameIndex index;
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i)
        names.push_back("Doc-" + std::to_string(i));
    int growths = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t before = index.capacity();
        index.reserveOne();
        index.insert(ds::NameIndex::keyOf(names[i].c_str()), names[i].c_str(), fakeDocument(i),
                     i + 1);
        if (before != 0 && index.capacity() != before) {
            ++growths;
            EXPECT_GE(index.size() * 10, index.capacity() * 4)
                << index.size() << " in " << index.capacity();
        }
    }
    EXPECT_GT(growths, 5);
}

// The table gives its memory back: under an eighth full it shrinks, and
// an empty index frees it all.
TEST(NameIndex, GivesMemoryBack) {
    ds::NameIndex index;
    std::vector<std::string> names;
    for (int i = 0; i < 10000; ++i)
        names.push_back("Doc-" + std::to_string(i));
    for (std::size_t i = 0; i < names.size(); ++i) {
        index.reserveOne();
        index.insert(ds::NameIndex::keyOf(names[i].c_str()), names[i].c_str(), fakeDocument(i),
                     i + 1);
    }
    const std::size_t grown = index.capacity();
    EXPECT_GE(grown * 3, names.size() * 4);
    for (std::size_t i = 100; i < names.size(); ++i) {
        index.erase(ds::NameIndex::keyOf(names[i].c_str()), fakeDocument(i));
        index.shrinkToFit();
    }
    EXPECT_LE(index.capacity(), 8 * index.size()) << "no table stays under an eighth full";
    for (std::size_t i = 0; i < 100; ++i)
        EXPECT_EQ(index.find(ds::NameIndex::keyOf(names[i].c_str())), fakeDocument(i));
    for (std::size_t i = 0; i < 100; ++i)
        index.erase(ds::NameIndex::keyOf(names[i].c_str()), fakeDocument(i));
    index.shrinkToFit();
    EXPECT_EQ(index.capacity(), 0u);
}

}  // namespace
