// The registry's name index: folded look-ups, equal names in listing order,
// names at every length and byte boundary, names whose hashes agree, growth
// and shrinking, against a plain model.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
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

// The model's own folding, so that it does not share the index's.
std::string folded(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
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
                // The name's own path, which makes no key unless a tag matches.
                ASSERT_EQ(index.find(name.c_str()), found) << name << ", seed " << seed;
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
        {"doc-name-001029116", "doc-name-001352519"},
        {"a-long-document-name-000398440", "a-long-document-name-000435577"},
    };
    for (const auto& pair : pairs) {
        const ds::NameIndex::Key listed = ds::NameIndex::keyOf(pair.listed);
        const ds::NameIndex::Key other = ds::NameIndex::keyOf(pair.other);
        ASSERT_EQ(listed.hash >> 32, other.hash >> 32) << "the pair no longer collides";
        ASSERT_EQ(listed.hash & 0xFF, other.hash & 0xFF) << "the pair no longer collides";
        ds::NameIndex index;
        index.reserveOne();
        index.insert(listed, pair.listed, fakeDocument(1), 1);
        EXPECT_EQ(index.find(other), nullptr) << pair.other;
        EXPECT_EQ(index.find(pair.other), nullptr) << pair.other;
        EXPECT_EQ(index.find(ds::NameIndex::keyOf(folded(pair.listed).c_str())), fakeDocument(1));
        EXPECT_EQ(index.find(folded(pair.listed).c_str()), fakeDocument(1));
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

// Names the index cannot tell apart by their hash: the same length, the
// same upper half of the hash (which places the entry) and the same tag,
// the hash's low byte (0 tagged as 1). Each pair shares all but its last few bytes: past the
// first word for the short ones, so that only a comparison of every stored
// word separates them. A name is the repeated filler cut to its length with
// its tail at the end. DISABLED_FindsNamesWithAgreeingHashes finds new
// pairs when the hash changes.
const char kFiller[] = "Shared-prefix-of-a-long-name-";

std::string fillerName(std::size_t length, const std::string& tail) {
    std::string name;
    while (name.size() + tail.size() < length)
        name += kFiller[name.size() % (sizeof kFiller - 1)];
    return name + tail;
}

// The part of a key the index places and tags an entry by.
std::uint64_t placedBy(const std::string& name) {
    const std::uint64_t hash = ds::NameIndex::keyOf(name.c_str()).hash;
    const std::uint64_t tag = (hash & 0xFF) == 0 ? 1 : hash & 0xFF;
    return (hash >> 32) << 8 | tag;
}

const struct AgreeingHashes {
    std::size_t length;
    const char* a;
    const char* b;
} kAgreeingHashes[] = {
    {5, "aye6n", "a2hyg"},    // one partial word
    {8, "anxji", "at09o"},    // one whole word
    {12, "avcgq", "a5bbi"},   // the second word differs, partly filled
    {16, "aosgz", "avos9"},   // inline to the last byte
    {17, "abe5f", "ata4a"},   // the shortest name read from its text
    {24, "ace0t", "agrjc"},   // three whole words
    {300, "au131", "bg07j"},  // the longest the tests list
    // Read from their text, differing in the last byte alone (found by
    // varying the six bytes before it, over every last byte: a minute of
    // search on eight cores, which the search below does not do).
    {17, "ajpleo8", "ajpleo\x83"},
};

class NameIndexAgreeingHashes : public ::testing::TestWithParam<AgreeingHashes> {};

TEST_P(NameIndexAgreeingHashes, AreToldApartByTheirBytes) {
    const std::string a = fillerName(GetParam().length, GetParam().a);
    const std::string b = fillerName(GetParam().length, GetParam().b);
    ASSERT_EQ(a.size(), GetParam().length);
    ASSERT_EQ(b.size(), GetParam().length);
    ASSERT_EQ(placedBy(a), placedBy(b))
        << "the hash changed: DISABLED_FindsNamesWithAgreeingHashes finds a new pair";
    std::string upper_a = a;
    for (char& c : upper_a)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ds::NameIndex index;
    index.reserveOne();
    index.insert(ds::NameIndex::keyOf(a.c_str()), a.c_str(), fakeDocument(1), 1);
    EXPECT_EQ(index.find(ds::NameIndex::keyOf(b.c_str())), nullptr) << "only " << a << " listed";
    EXPECT_EQ(index.erase(ds::NameIndex::keyOf(b.c_str()), fakeDocument(1)), 0u);
    // Listed after the first, both ways round.
    for (const bool b_first : {false, true}) {
        SCOPED_TRACE(b_first ? "b listed with an earlier sequence" : "b listed after a");
        index.reserveOne();
        index.insert(ds::NameIndex::keyOf(b.c_str()), b.c_str(), fakeDocument(2), b_first ? 0 : 2);
        EXPECT_EQ(index.find(ds::NameIndex::keyOf(a.c_str())), fakeDocument(1));
        EXPECT_EQ(index.find(ds::NameIndex::keyOf(upper_a.c_str())), fakeDocument(1));
        EXPECT_EQ(index.find(ds::NameIndex::keyOf(b.c_str())), fakeDocument(2));
        EXPECT_EQ(index.sequenceOf(ds::NameIndex::keyOf(b.c_str()), fakeDocument(1)), 0u);
        EXPECT_EQ(index.erase(ds::NameIndex::keyOf(b.c_str()), fakeDocument(2)), b_first ? 0u : 2u);
        EXPECT_EQ(index.find(ds::NameIndex::keyOf(b.c_str())), nullptr);
        EXPECT_EQ(index.find(ds::NameIndex::keyOf(a.c_str())), fakeDocument(1));
    }
    EXPECT_EQ(index.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Lengths, NameIndexAgreeingHashes, ::testing::ValuesIn(kAgreeingHashes),
                         [](const ::testing::TestParamInfo<AgreeingHashes>& info) {
                             return "Length" + std::to_string(info.param.length) + "_" +
                                    std::to_string(info.index);
                         });

// Searches the tails of fillerName(length, ...) for two names the index
// places and tags alike, for the table above:
//   NameIndexTest --gtest_also_run_disabled_tests --gtest_filter=*Agreeing*
TEST(NameIndexSearch, DISABLED_FindsNamesWithAgreeingHashes) {
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (const AgreeingHashes& known : kAgreeingHashes) {
        const std::size_t tail_length = std::string(known.a).size();
        std::unordered_map<std::uint64_t, std::string> seen;
        for (std::uint64_t n = 0;; ++n) {
            std::string tail(tail_length, 'a');
            std::uint64_t rest = n;
            for (std::size_t i = 0; i < tail_length; ++i, rest /= 36)
                tail[tail_length - 1 - i] = alphabet[rest % 36];
            ASSERT_EQ(rest, 0u) << "no pair for length " << known.length;
            const auto found = seen.emplace(placedBy(fillerName(known.length, tail)), tail);
            if (!found.second) {
                std::printf("{%zu, \"%s\", \"%s\"},\n", known.length, found.first->second.c_str(),
                            tail.c_str());
                break;
            }
        }
    }
}

// Names for a random run: families of names that are prefixes of one
// another, at each length around the word size and the inline limit and a
// few up to 300 bytes; for each, siblings that differ at one byte on either
// side of those boundaries (by the case bit, where that does not fold: '@'
// and '`', '[' and '{', 0xC1 and 0xE1), and the same name in the other case.
std::vector<std::string> boundaryNames(std::mt19937& random) {
    const std::string bytes = "AZaz@[`{09-_Mq\xC1\xE1\x80\xFF";
    const std::size_t inline_limit = ds::NameIndex::kInlineName;
    std::vector<std::size_t> lengths = {0, 1, 2, 300};
    for (std::size_t edge : {std::size_t{8}, 2 * std::size_t{8}, inline_limit, inline_limit + 8,
                             std::size_t{64}, std::size_t{256}})
        for (std::size_t length : {edge - 1, edge, edge + 1})
            lengths.push_back(length);
    for (int i = 0; i < 3; ++i)
        lengths.push_back(random() % 301);
    std::vector<std::string> names;
    for (int family = 0; family < 2; ++family) {
        std::string base(300, 'x');
        for (char& c : base)
            c = bytes[random() % bytes.size()];
        for (std::size_t length : lengths) {
            const std::string name = base.substr(0, length);
            names.push_back(name);
            std::string other_case = name;
            for (char& c : other_case)
                if (std::isalpha(static_cast<unsigned char>(c)) &&
                    static_cast<unsigned char>(c) < 0x80)
                    c = static_cast<char>(c ^ 0x20);
            names.push_back(other_case);
            for (std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8}, inline_limit - 1,
                                   inline_limit, length - 1}) {
                if (at >= length)
                    continue;
                std::string sibling = name;
                const unsigned char c = static_cast<unsigned char>(sibling[at]);
                sibling[at] = std::isalpha(c) && c < 0x80
                                  ? static_cast<char>(c == 'q' || c == 'Q' ? 'r' : 'q')
                                  : static_cast<char>(c ^ 0x20);
                names.push_back(sibling);
            }
        }
    }
    return names;
}

// Random listings, removals and returns under another name with the same
// sequence (a rename), over the names above, in phases that grow the table,
// thin it out, empty it and fill it again: every name answers as a model of
// the listed names does, and the table's size stays within its bounds.
TEST(NameIndex, AgreesWithAModelAtEveryNameLengthThroughGrowthAndEmptying) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const std::vector<std::string> names = boundaryNames(random);
        struct Listed {
            std::string text;  // kept alive here, as a document keeps its name
            std::uint64_t sequence;
        };
        // The listed entries by document, and their documents by folded name
        // and sequence.
        std::map<std::size_t, Listed> listed;
        std::map<std::string, std::map<std::uint64_t, std::size_t>> model;
        ds::NameIndex index;
        std::uint64_t next_sequence = 0;
        std::size_t next_document = 0;
        auto list = [&](std::size_t document, const std::string& name, std::uint64_t sequence) {
            Listed& kept = listed[document] = Listed{name, sequence};
            index.insert(ds::NameIndex::keyOf(kept.text.c_str()), kept.text.c_str(),
                         fakeDocument(document), sequence);
            model[folded(kept.text)][sequence] = document;
        };
        auto expectModel = [&](const char* when) {
            for (const std::string& name : names) {
                std::uint64_t sequence = 0;
                ds::Document* found = index.find(ds::NameIndex::keyOf(name.c_str()), &sequence);
                ASSERT_EQ(index.find(name.c_str()), found) << when << ": " << name;
                const auto equal = model.find(folded(name));
                if (equal == model.end() || equal->second.empty()) {
                    ASSERT_EQ(found, nullptr)
                        << when << ": \"" << name << "\" (" << name.size() << ")";
                } else {
                    ASSERT_EQ(found, fakeDocument(equal->second.begin()->second))
                        << when << ": \"" << name << "\" (" << name.size() << ")";
                    ASSERT_EQ(sequence, equal->second.begin()->first) << when << ": " << name;
                }
            }
            for (const auto& entry : listed)
                ASSERT_EQ(index.sequenceOf(ds::NameIndex::keyOf(entry.second.text.c_str()),
                                           fakeDocument(entry.first)),
                          entry.second.sequence)
                    << when << ": \"" << entry.second.text << "\" (" << entry.second.text.size()
                    << ")";
        };
        // Each phase lists or unlists until the index holds its target.
        for (const std::size_t target : {600u, 40u, 0u, 300u, 2u, 0u, 100u}) {
            while (index.size() != target) {
                const bool grow = index.size() < target ? random() % 8 != 0 : random() % 8 == 0;
                if (grow || listed.empty()) {
                    index.reserveOne();
                    const std::size_t document = ++next_document % 4096;
                    if (listed.count(document))
                        continue;
                    list(document, names[random() % names.size()], ++next_sequence);
                } else {
                    auto it = listed.begin();
                    std::advance(it, static_cast<long>(random() % listed.size()));
                    const std::size_t document = it->first;
                    const Listed entry = it->second;
                    ASSERT_EQ(index.erase(ds::NameIndex::keyOf(entry.text.c_str()),
                                          fakeDocument(document)),
                              entry.sequence)
                        << "\"" << entry.text << "\" (" << entry.text.size() << ")";
                    model[folded(entry.text)].erase(entry.sequence);
                    listed.erase(it);
                    // Now and then a shrink, so that the table also falls
                    // far below its shrinking point between two.
                    if (random() % 3 == 0)
                        list(document, names[random() % names.size()], entry.sequence);
                    else if (random() % 16 == 0)
                        index.shrinkToFit();
                }
                ASSERT_EQ(index.size(), listed.size());
                ASSERT_LE(index.size() * 4, index.capacity() * 3);
                if (random() % 64 == 0)
                    expectModel("while changing");
            }
            index.shrinkToFit();
            if (target == 0) {
                EXPECT_EQ(index.capacity(), 0u) << "an empty index frees its table";
            } else {
                EXPECT_TRUE(index.capacity() <= 16 || index.size() * 8 >= index.capacity())
                    << index.size() << " in " << index.capacity();
            }
            expectModel("after a phase");
        }
    }
}

}  // namespace
