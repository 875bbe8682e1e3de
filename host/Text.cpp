// Printing helpers of the console host: how names, counts and lists read.
#include "Text.h"

namespace HostText {

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

std::string join(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const std::string& item : items) {
        // The separator waits until text holds something, so empty items at the front add none:
        // "", "a" joined with "+" gives "a".
        if (!text.empty())
            text += separator;
        text += item;
    }
    return text;
}

std::string shown(const char* name) {
    // The first character is read unchecked, so name must not be null.
    return *name ? name : "\"\"";
}

std::string counted(long long count, const char* singular, const char* plural) {
    // Only exactly 1 takes the singular: 0 gives "0 holders".
    return std::to_string(count) + ' ' + (count == 1 ? singular : plural);
}

std::string statusWords(unsigned status) {
    static const struct {
        unsigned bit;
        const char* word;
    } words[] = {{1, "new"}, {2, "located"}, {4, "mapped"}};
    std::vector<std::string> parts;
    for (const auto& w : words)
        if (status & w.bit)
            parts.push_back(w.word);
    // Bits without a word are told as one decimal number, so none is lost: 13 gives
    // "new+mapped+bits 8".
    if (unsigned rest = status & ~7u)
        parts.push_back("bits " + std::to_string(rest));
    return parts.empty() ? "none" : join(parts, "+");
}

std::string visible(const std::string& line) {
    std::string text;
    for (char c : line) {
        // Only NUL changes; other control bytes and backslashes pass as they are.
        if (c == '\0')
            text += "\\0";
        else
            text += c;
    }
    return text;
}

}  // namespace HostText
