// Tab completion of the console host: which names fit the word being typed
// and the text that completes it, in the host's own quoting.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// The word being typed at the end of a line (the line up to the cursor),
/// read as the tokenizer reads words: blanks outside double quotes end one.
struct TypedWord {
    std::size_t start = 0;    ///< where it starts in the line
    std::string text;         ///< what it reads so far, quotes removed
    bool quote_open = false;  ///< it ends inside double quotes
    bool first = true;        ///< no word comes before it (the command)
};

TypedWord typedWord(const std::string& line);

/// \p name as one word of a line: as it is, or in double quotes when it
/// holds a blank or is empty.
std::string asWord(const std::string& name);

/// The texts that complete the word being typed at the end of \p line with
/// each of \p names that it begins, each once: what replaces the line from
/// \p replace_from (where the line editor's own word starts) to its end.
/// A name with a double quote or a control byte has no written form and is
/// left out.
std::vector<std::string> completionTexts(const std::string& line, std::size_t replace_from,
                                         const std::vector<std::string>& names);
