// Tab completion of the console host: which names fit the word being typed
// and the text that completes it, in the host's own quoting.
#include "Completion.h"

#include <algorithm>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool needsQuotes(const std::string& text) {
    return std::any_of(text.begin(), text.end(), isBlank);
}

/// Whether \p name can be typed at the prompt: a double quote has no
/// written form, and a control byte (ESC, say) would steer the terminal
/// when the editor lists the candidates.
bool writable(const std::string& name) {
    return std::none_of(name.begin(), name.end(), [](char c) {
        const unsigned char byte = static_cast<unsigned char>(c);
        return c == '"' || (byte < 0x20 && c != '\t') || byte == 0x7f;
    });
}

/// The whole word that \p name makes of the word typed so far: written
/// afresh when the editor replaces all of it, else what was typed followed
/// by the rest of the name, with its quote closed.
std::string completedWord(const std::string& line, const TypedWord& word, bool whole,
                          const std::string& name) {
    if (whole)
        return asWord(name);
    const std::string typed = line.substr(word.start);
    const std::string rest = name.substr(word.text.size());
    if (word.quote_open)
        return typed + rest + '"';
    if (needsQuotes(rest))
        return typed + '"' + rest + '"';
    return typed + rest;
}

}  // namespace

TypedWord typedWord(const std::string& line) {
    TypedWord word;
    bool in_word = false;
    bool any_before = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (!word.quote_open && isBlank(c)) {
            any_before = any_before || in_word;
            in_word = false;
            continue;
        }
        if (!in_word) {
            in_word = true;
            word.start = i;
            word.text.clear();
        }
        if (c == '"')
            word.quote_open = !word.quote_open;
        else
            word.text += c;
    }
    if (!in_word) {
        word.start = line.size();
        word.text.clear();
    }
    word.first = !any_before;
    return word;
}

std::string asWord(const std::string& name) {
    return name.empty() || needsQuotes(name) ? '"' + name + '"' : name;
}

std::vector<std::string> completionTexts(const std::string& line, std::size_t replace_from,
                                         const std::vector<std::string>& names) {
    const TypedWord word = typedWord(line);
    replace_from = std::min(replace_from, line.size());
    // The editor's word may start before the host's (it takes a backslash
    // before a blank for an escape) or inside it (at a quoted blank).
    const bool whole = replace_from <= word.start;
    const std::string kept = whole ? line.substr(replace_from, word.start - replace_from) : "";
    std::vector<std::string> texts;
    for (const std::string& name : names) {
        if (!writable(name) || name.compare(0, word.text.size(), word.text) != 0)
            continue;
        const std::string completed = completedWord(line, word, whole, name);
        std::string text = kept + (whole ? completed : completed.substr(replace_from - word.start));
        if (std::find(texts.begin(), texts.end(), text) == texts.end())
            texts.push_back(std::move(text));
    }
    return texts;
}
