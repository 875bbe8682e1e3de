// The registry: creating, finding, renaming and deleting documents by name.
#include <algorithm>
#include <cctype>
#include <climits>
#include <clocale>
#include <random>
#include <string>
#include <vector>

#include "DsRegistry.h"
#include "SystemFixture.h"

namespace {

using Registry = SystemTest;

using Strings = std::vector<std::string>;

// Names are equal when equal after folding ASCII A-Z to a-z; every other
// byte compares as it is.
const struct FoldCase {
    const char* a;
    const char* b;
    bool equal;
} kFoldCases[] = {
    {"Part1", "PART1", true}, {"", "", true},        {"a-Z_9", "A-z_9", true},
    {"abc", "abd", false},    {"abc", "ab", false},  {"ab", "abc", false},
    {"[", "{", false},        {"@", "`", false},      // neighbours of the letters
    {"\xC4", "\xE4", false},  {"a\xFF", "A", false},  // no folding beyond ASCII
    {"I", "i", true},         {"\xDD", "i", false},   // no locale's dotted or dotless i
};

TEST(FoldedNames, EqualExactlyWhenEqualAfterFoldingAsciiLetters) {
    for (const FoldCase& c : kFoldCases)
        EXPECT_EQ(ds::sameFoldedName(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
}

// The registry's answers do not change with the C library's locale.
TEST_F(Registry, LookupsDoNotDependOnTheLocale) {
    const char* chosen = nullptr;
    for (const char* locale :
         {"de_DE.ISO-8859-1", "tr_TR.ISO-8859-9", "en_US.ISO-8859-1", "C.UTF-8", ""})
        if ((chosen = std::setlocale(LC_ALL, locale)) != nullptr)
            break;
    ASSERT_NE(chosen, nullptr) << "no locale but C";
    for (const FoldCase& c : kFoldCases) {
        if (!*c.a)
            continue;
        ASSERT_NE(sys->createDocument(c.a), nullptr) << c.a;
        EXPECT_EQ(sys->document(c.b) != nullptr, c.equal)
            << '"' << c.a << "\" vs \"" << c.b << "\" in " << chosen;
        sys->clearDocuments();
    }
    std::setlocale(LC_ALL, "C");
}

TEST_F(Registry, LookupsIgnoreLetterCaseOnly) {
    createAll({"Part1", "Other"});
    ds::Document* part = sys->documentAt(0);
    for (const char* name : {"Part1", "PART1", "part1", "pArT1"}) {
        EXPECT_EQ(sys->document(name), part) << name;
        EXPECT_TRUE(sys->existsDocument(name)) << name;
    }
    for (const char* name : {"Part", "Part11", "Part1 ", "", "Session"}) {
        EXPECT_EQ(sys->document(name), nullptr) << name;
        EXPECT_FALSE(sys->existsDocument(name)) << name;
    }
}

TEST_F(Registry, TakenNameIsRefusedIgnoringCase) {
    ds::Document* first = sys->createDocument("Part1");
    ASSERT_NE(first, nullptr);
    Recorder rec(sys);
    StandIn::setJournal(true);
    EXPECT_EQ(sys->createDocument("PART1"), nullptr);
    EXPECT_EQ(sys->count(), 1);
    EXPECT_EQ(sys->documentAt(0), first);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_TRUE(StandIn::journal().empty()) << "no document may be built";
}

TEST_F(Registry, DeletionKeepsTheOrderOfTheOthers) {
    createAll({"A", "B", "C"});
    ds::Document* c = sys->document("C");
    EXPECT_TRUE(sys->deleteDocument("b"));
    EXPECT_EQ(listed(), (Strings{"A", "C"}));
    EXPECT_EQ(sys->documentAt(1), c);
    EXPECT_FALSE(mapped("B")) << "the deleted document's bins are released";
    EXPECT_EQ(holders("A"), 1);
}

TEST_F(Registry, DeletingAnUnlistedNameEmitsNothing) {
    createAll({"A"});
    Recorder rec(sys);
    EXPECT_FALSE(sys->deleteDocument("Z"));
    EXPECT_FALSE(sys->deleteDocument("Session"));
    EXPECT_EQ(sys->count(), 1);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(KgOm, KgOg);
}

TEST_F(Registry, NullNamesAreRefused) {
    createAll({"A"});
    Recorder rec(sys);
    EXPECT_EQ(sys->createDocument(nullptr), nullptr);
    EXPECT_EQ(sys->document(nullptr), nullptr);
    EXPECT_FALSE(sys->existsDocument(nullptr));
    EXPECT_FALSE(sys->deleteDocument(nullptr));
    EXPECT_FALSE(sys->renameDocument(nullptr, "B"));
    EXPECT_FALSE(sys->renameDocument("A", nullptr));
    EXPECT_FALSE(sys->renameDocument(nullptr, nullptr));
    EXPECT_EQ(listed(), (Strings{"A"}));
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(Registry, DocumentAtOutsideTheListIsNull) {
    createAll({"A", "B"});
    for (int index : {-1, 2, 3, INT_MIN, INT_MAX})
        EXPECT_EQ(sys->documentAt(index), nullptr) << index;
    EXPECT_STREQ(sys->documentAt(0)->name(), "A");
    EXPECT_STREQ(sys->documentAt(1)->name(), "B");
}

TEST_F(Registry, Rename) {
    struct Case {
        const char* from;
        const char* to;
        bool result;
        Strings after;
    };
    const Case cases[] = {
        {"Z", "D", false, {"A", "B"}},  // no such document: nothing to rename
        {"Z", "A", false, {"A", "B"}},
        {"A", "a", false, {"A", "B"}},  // matches the document itself
        {"A", "b", false, {"A", "B"}},  // taken by another
        {"A", "D", true, {"D", "B"}},   // stays at its position
        {"b", "Bee", true, {"A", "Bee"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        createAll({"A", "B"});
        Recorder rec(sys);
        ds::Document* doc = sys->document(c.from);
        KsObjDoc* current = KgOm;
        EXPECT_EQ(sys->renameDocument(c.from, c.to), c.result);
        EXPECT_EQ(listed(), c.after);
        EXPECT_TRUE(rec.events.empty());
        EXPECT_EQ(KgOm, current);
        if (c.result) {
            EXPECT_EQ(sys->document(c.to), doc);
            EXPECT_EQ(sys->document(c.from), nullptr);
        }
        sys->clearDocuments();
    }
}

TEST_F(Registry, ClearingAnEmptyRegistryEmitsNothing) {
    Recorder rec(sys);
    EXPECT_TRUE(sys->clearDocuments());
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(sys->count(), 0);
}

TEST_F(Registry, ClearingTellsAndDeletesEachDocumentInTurn) {
    createAll({"A", "B"});
    Recorder rec(sys);
    bool aGoneBeforeB = false;
    sys->documentRemoving.connect([&](ds::Document* doc) {
        if (std::string(doc->name()) == "B")
            aGoneBeforeB = !mapped("A") && sys->count() == 1;
    });
    EXPECT_TRUE(sys->clearDocuments());
    EXPECT_EQ(rec.details,
              (Strings{"Removing(A) active=A listed=A,B", "Deleting(A) active=A listed=A,B",
                       "Removing(B) active=B listed=B", "Deleting(B) active=B listed=B"}));
    EXPECT_TRUE(aGoneBeforeB);
    EXPECT_EQ(sys->count(), 0);
    EXPECT_FALSE(mapped("A"));
    EXPECT_FALSE(mapped("B"));
    EXPECT_STREQ(ds::Document::Global.name(), "Session");
    EXPECT_EQ(KgOg, ds::Document::Global.object());
    EXPECT_EQ(KgOm, KgOg);
}

TEST_F(Registry, TheSessionDocumentIsNeverListed) {
    EXPECT_EQ(sys->globalDocument(), &ds::Document::Global);
    EXPECT_EQ(sys->activeDocument(), &ds::Document::Global);
    EXPECT_EQ(sys->count(), 0);
    ds::Document* doc = sys->createDocument("Session");
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(doc, &ds::Document::Global);
    EXPECT_EQ(sys->document("session"), doc);
    EXPECT_EQ(sys->globalDocument(), &ds::Document::Global);
}

TEST_F(Registry, ActiveDocumentFallsBackToTheSessionDocument) {
    createAll({"A"});
    ds::Document* a = sys->document("A");
    KsObjDoc foreign{};
    struct Case {
        const char* what;
        KsObjDoc* current;
        ds::Document* active;
    };
    const Case cases[] = {
        {"null", nullptr, &ds::Document::Global},
        {"record without owner", &foreign, &ds::Document::Global},
        {"session record", ds::Document::Global.object(), &ds::Document::Global},
        {"listed document", a->object(), a},
    };
    for (const Case& c : cases) {
        KgOm = c.current;
        EXPECT_EQ(sys->activeDocument(), c.active) << c.what;
    }
    KgOm = KgOg;
}

TEST_F(Registry, DeletingTheActiveDocumentMakesTheGlobalRecordCurrent) {
    createAll({"A", "B"});
    KgOm = sys->document("A")->object();
    EXPECT_TRUE(sys->deleteDocument("A"));
    EXPECT_EQ(KgOm, KgOg);
    EXPECT_EQ(sys->activeDocument(), &ds::Document::Global);
}

TEST_F(Registry, PathsAreComparedWholeAndNamedByTheirFilePart) {
    ds::Document* one = sys->createDocument("C:\\one\\Part");
    ds::Document* two = sys->createDocument("C:\\two\\Part");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_STREQ(one->name(), "Part");
    EXPECT_STREQ(two->name(), "Part");
    EXPECT_EQ(one->targetDatabase()->object(), two->targetDatabase()->object());
    EXPECT_EQ(holders("Part"), 2);
    EXPECT_EQ(sys->document("Part"), one);
    EXPECT_TRUE(sys->existsDocument("part"));
    EXPECT_EQ(sys->document("C:\\one\\Part"), nullptr);
    EXPECT_EQ(sys->createDocument("PART"), nullptr) << "the file-name part is taken";
    EXPECT_EQ(StandIn::searchPath(), (Strings{"C:\\one", "C:\\two"}));
}

// The list keeps its order through deletions anywhere, and documentAt
// reads it, also while unlisted documents wait to be compacted away.
TEST_F(Registry, OrderSurvivesDeletionsAnywhere) {
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i) {
        expected.push_back("Part" + std::to_string(i));
        ASSERT_NE(sys->createDocument(expected.back().c_str()), nullptr);
    }
    auto drop = [&](int every, int offset) {
        std::vector<std::string> kept;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (static_cast<int>(i) % every == offset)
                EXPECT_TRUE(sys->deleteDocument(expected[i].c_str()));
            else
                kept.push_back(expected[i]);
        }
        expected.swap(kept);
        EXPECT_EQ(listed(), expected);
        EXPECT_EQ(sys->documentAt(static_cast<int>(expected.size())), nullptr);
    };
    drop(3, 1);  // a third: unlisted slots wait
    drop(2, 0);  // past half: compacted
    ASSERT_NE(sys->createDocument("Appended"), nullptr);
    expected.push_back("Appended");
    EXPECT_EQ(listed(), expected);
    for (const std::string& name : expected)
        EXPECT_STREQ(sys->document(name.c_str())->name(), name.c_str());
}

// documentAt answers right while a walk through the list, forwards and
// backwards, meets deletions before, at and after the position it reached.
TEST_F(Registry, WalksStayExactThroughDeletionsAroundThem) {
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        expected.push_back("Part" + std::to_string(i));
        ASSERT_NE(sys->createDocument(expected.back().c_str()), nullptr);
    }
    auto expectAt = [&](std::size_t index) {
        ASSERT_LT(index, expected.size());
        ASSERT_NE(sys->documentAt(static_cast<int>(index)), nullptr) << index;
        EXPECT_EQ(sys->documentAt(static_cast<int>(index))->name(), expected[index]) << index;
    };
    auto drop = [&](std::size_t index) {
        ASSERT_TRUE(sys->deleteDocument(expected[index].c_str()));
        expected.erase(expected.begin() + static_cast<long>(index));
    };
    // Delete a few documents everywhere first, so that slots are unlisted
    // but not yet compacted.
    for (std::size_t index : {150u, 100u, 50u, 3u})
        drop(index);
    const struct Step {
        int deleted;   // relative to the walk's position
        bool forward;  // then walk one step forwards or backwards
    } kSteps[] = {{-2, true}, {0, true}, {+3, true}, {-1, false}, {0, false}, {+1, false}};
    std::size_t position = 60;
    expectAt(position);
    for (int round = 0; round < 8; ++round) {
        for (const Step& step : kSteps) {
            drop(static_cast<std::size_t>(static_cast<int>(position) + step.deleted));
            if (step.deleted < 0)
                --position;
            if (step.deleted <= 0 && position >= expected.size())
                position = expected.size() - 1;
            expectAt(position);
            position = step.forward ? position + 1 : position - 1;
            expectAt(position);
        }
    }
    EXPECT_EQ(listed(), expected);
    // Positions in no walk's order: each one searched for.
    for (std::size_t stride : {7u, 61u, 97u})
        for (std::size_t index = 0; index < expected.size(); index += stride)
            expectAt((index * stride + 3) % expected.size());
}

// Once compaction has left uneven gaps between the listings' sequences,
// every deletion still finds its document's slot and keeps the others.
TEST_F(Registry, DeletionsFindTheirSlotsAcrossUnevenGaps) {
    std::vector<std::string> expected;
    for (int i = 0; i < 400; ++i) {
        expected.push_back("Part" + std::to_string(i));
        ASSERT_NE(sys->createDocument(expected.back().c_str()), nullptr);
    }
    auto drop = [&](const std::string& name) {
        ASSERT_TRUE(sys->deleteDocument(name.c_str())) << name;
        expected.erase(std::find(expected.begin(), expected.end(), name));
    };
    // Most of the first 300, then a run at the end: compaction, uneven gaps.
    for (int i = 0; i < 300; ++i)
        if (i % 7 != 0)
            drop("Part" + std::to_string(i));
    for (int i = 350; i < 390; ++i)
        drop("Part" + std::to_string(i));
    ASSERT_EQ(listed(), expected);
    // The rest, in a scrambled order.
    while (!expected.empty()) {
        drop(expected[(expected.size() * 37 + 11) % expected.size()]);
        ASSERT_EQ(listed(), expected);
    }
}

// A direct rename keeps the index in step; where two listed documents share
// a name, the first listed one is found.
TEST_F(Registry, DirectRenameIsFoundAndTheFirstOfTwoWins) {
    createAll({"A", "B", "C"});
    ds::Document* a = sys->document("A");
    ds::Document* c = sys->document("C");
    ASSERT_TRUE(c->rename("a"));
    EXPECT_EQ(sys->document("C"), nullptr);
    EXPECT_EQ(sys->document("A"), a) << "the first listed of the two";
    EXPECT_TRUE(sys->deleteDocument("A"));
    EXPECT_EQ(sys->document("A"), c);
    EXPECT_FALSE(sys->renameDocument("B", "a")) << "taken by the renamed document";
}

// A name of about `length` bytes unique by its `serial`, which ends it, so
// that names share their first bytes: up to the word size, the inline limit
// and past them. Shorter lengths give the serial alone.
std::string nameOfLength(std::size_t length, unsigned serial) {
    static const char kFiller[] = "Shared-prefix-of-many-names-";
    std::string id = "-";
    for (unsigned rest = serial; rest; rest /= 36)
        id += "0123456789abcdefghijklmnopqrstuvwxyz"[rest % 36];
    std::string name;
    while (name.size() + id.size() < length)
        name += kFiller[name.size() % (sizeof kFiller - 1)];
    return name + id;
}

// The name with the case of each ASCII letter flipped at random.
std::string anyCase(std::string name, std::mt19937& random) {
    for (char& c : name)
        if (std::isalpha(static_cast<unsigned char>(c)) && random() % 2)
            c = static_cast<char>(c ^ 0x20);
    return name;
}

// Random creations, deletions and renames, in phases that fill the list,
// thin it out past compaction, empty it and fill it again; between them,
// documentAt at positions in random order and in short walks either way,
// and look-ups by name in any case: the registry answers as a vector of the
// listed documents does.
TEST_F(Registry, AgreesWithAListModelThroughRandomDeletionsAndPositions) {
    const std::size_t kLengths[] = {1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 40, 100, 200};
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        struct Listed {
            std::string name;
            ds::Document* document;
        };
        std::vector<Listed> model;
        std::vector<std::string> gone;  // names deleted or renamed away
        unsigned serial = 0;
        auto freshName = [&] {
            return nameOfLength(kLengths[random() % (sizeof kLengths / sizeof kLengths[0])],
                                ++serial);
        };
        auto expectAt = [&](std::size_t index) {
            ds::Document* found = sys->documentAt(static_cast<int>(index));
            ASSERT_EQ(found, model[index].document)
                << "documentAt(" << index << ") of " << model.size();
        };
        auto expectModel = [&](const char* when) {
            ASSERT_EQ(sys->count(), static_cast<int>(model.size())) << when;
            for (const Listed& listed : model) {
                ASSERT_EQ(sys->document(anyCase(listed.name, random).c_str()), listed.document)
                    << when << ": " << listed.name;
                ASSERT_STREQ(listed.document->name(), listed.name.c_str()) << when;
            }
            for (std::size_t i = 0; i < gone.size(); i += 1 + random() % 8)
                ASSERT_EQ(sys->document(gone[i].c_str()), nullptr) << when << ": " << gone[i];
            EXPECT_EQ(sys->documentAt(static_cast<int>(model.size())), nullptr) << when;
        };
        for (const std::size_t target : {450u, 60u, 0u, 300u, 20u, 200u, 0u}) {
            while (model.size() != target) {
                const bool grow = model.empty() ||
                                  (model.size() < target ? random() % 3 != 0 : random() % 3 == 0);
                if (grow) {
                    const std::string name = freshName();
                    ds::Document* doc = sys->createDocument(name.c_str());
                    ASSERT_NE(doc, nullptr) << name;
                    model.push_back(Listed{name, doc});
                } else if (random() % 5 == 0) {
                    // A rename keeps the position.
                    Listed& renamed = model[random() % model.size()];
                    const std::string name = freshName();
                    ASSERT_TRUE(
                        sys->renameDocument(anyCase(renamed.name, random).c_str(), name.c_str()))
                        << renamed.name << " -> " << name;
                    gone.push_back(renamed.name);
                    renamed.name = name;
                } else {
                    const std::size_t index = random() % model.size();
                    ASSERT_TRUE(sys->deleteDocument(anyCase(model[index].name, random).c_str()))
                        << model[index].name;
                    gone.push_back(model[index].name);
                    model.erase(model.begin() + static_cast<long>(index));
                    if (!gone.empty() && random() % 4 == 0) {
                        ASSERT_FALSE(sys->deleteDocument(gone[random() % gone.size()].c_str()));
                    }
                }
                ASSERT_EQ(sys->count(), static_cast<int>(model.size()));
                if (model.empty())
                    continue;
                // Positions in no order, then now and then a short walk.
                for (int ask = 0; ask < 3; ++ask)
                    expectAt(random() % model.size());
                if (random() % 8 == 0) {
                    std::size_t index = random() % model.size();
                    const bool forward = random() % 2;
                    for (int step = 0; step < 10 && index < model.size(); ++step) {
                        expectAt(index);
                        index = forward ? index + 1 : index - 1;  // past 0: out of the list
                    }
                }
                if (HasFatalFailure())
                    return;
                if (random() % 64 == 0)
                    expectModel("while changing");
            }
            expectModel("after a phase");
        }
        sys->clearDocuments();
    }
}

}  // namespace
