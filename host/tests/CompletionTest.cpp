// Tab completion's texts: each names one document or bin in the host's own
// quoting, whatever part of the word the line editor replaces.
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Completion.h"
#include "Input.h"

namespace {

using ::testing::ElementsAreArray;

struct Case {
    const char* what;
    std::string line;          // up to the cursor
    std::size_t replace_from;  // where the line editor's word starts
    std::vector<std::string> names;
    std::vector<std::string> texts;
};

// GoogleTest finds this through Case's namespace and shows a failing case with it instead of its
// raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what << ": [" << c.line << "] from " << c.replace_from;
}

class CompletionTexts : public ::testing::TestWithParam<Case> {};

TEST_P(CompletionTexts, QuoteTheNameAsTheTokenizerReadsIt) {
    const Case& c = GetParam();
    const std::vector<std::string> texts = completionTexts(c.line, c.replace_from, c.names);
    // Order and number count here, so a name offered twice fails.
    EXPECT_THAT(texts, ElementsAreArray(c.texts));
    // Put in place, each text makes the last word of the line a name.
    for (const std::string& text : texts) {
        // What was typed from replace_from on gives way to the text: "delete \"my d" cut at 11
        // plus "doc\"" reads back as the word "my doc".
        const std::vector<std::string> words = tokenize(c.line.substr(0, c.replace_from) + text);
        // Stops before back() is called on an empty list.
        ASSERT_FALSE(words.empty());
        EXPECT_THAT(c.names, ::testing::Contains(words.back())) << "completed line: " << text;
    }
}

// Two names share a beginning with a blank in it; the third's capital lets "Gea" match and "gear"
// not.
const std::vector<std::string> kDocs = {"my doc", "my dog", "Gearbox"};

INSTANTIATE_TEST_SUITE_P(
    Words, CompletionTexts,
    ::testing::Values(
        Case{"a blank in the name quotes it", "delete my", 7, {"my doc"}, {"\"my doc\""}},
        Case{"an open quote is closed", "delete \"my", 7, {"my doc"}, {"\"my doc\""}},
        Case{"after a lone quote", "delete \"", 8, kDocs, {"my doc\"", "my dog\"", "Gearbox\""}},
        Case{"the editor's word starts at a quoted blank", "delete \"my d", 11, kDocs,
             {"doc\"", "dog\""}},
        Case{"a closed quote stays", "delete \"my doc\"", 11, {"my doc"}, {"doc\""}},
        Case{"a quote inside the word", "delete my\" d", 11, {"my doc"}, {"doc\""}},
        Case{"the rest of the name has a blank", "delete \"a b\"c", 10, {"a bc d"},
             {"b\"c\" d\""}},
        Case{"a plain name stays plain", "delete Gea", 7, kDocs, {"Gearbox"}},
        Case{"a name listed twice is offered once", "current Gea", 8, {"Gearbox", "Gearbox"},
             {"Gearbox"}},
        Case{"the empty name", "get ", 4, {""}, {"\"\""}},
        Case{"a name with a double quote cannot be written", "delete a", 7, {"a\"b", "ab"},
             {"ab"}},
        Case{"a name with a control byte is not offered", "delete A", 7, {"A\x1b[2JB", "A\x7f", "Ab"},
             {"Ab"}},
        Case{"no name begins the word", "delete x", 7, kDocs, {}},
        Case{"names compare with case", "delete gear", 7, kDocs, {}},
        Case{"the editor's word starts before a backslash and blank", "delete a\\ b", 7, {"bolt"},
             {"a\\ bolt"}}),
    [](const ::testing::TestParamInfo<Case>& info) {
        // GoogleTest takes only letters, digits and underscores in a name, and each name once: two
        // descriptions that differ only in other characters would clash.
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ? *c : '_';
        return name;
    });

// A blank inside an open quote does not end the word. The start is that of the raw word, its quote
// included (7 in "create \"a b\"c"), while text has the quotes removed; after trailing blanks an
// empty word starts at the line's end.
TEST(TypedWord, KnowsTheFirstWordAndOpenQuotes) {
    EXPECT_TRUE(typedWord("").first);
    EXPECT_TRUE(typedWord("cre").first);
    EXPECT_FALSE(typedWord("create ").first);
    EXPECT_TRUE(typedWord("\"a b").first);
    EXPECT_TRUE(typedWord("\"a b").quote_open);
    EXPECT_FALSE(typedWord("create \"a b\"").quote_open);
    EXPECT_EQ(typedWord("create \"a b\"c").text, "a bc");
    EXPECT_EQ(typedWord("create \"a b\"c").start, 7u);
    EXPECT_EQ(typedWord("create  ").start, 8u);
}

}  // namespace
