// Prints the failures, notes and unchecked parts of one rule, one line each.
#include "Verdict.h"

#include <cstdio>
#include <cstring>

// Returns ok, so callers can skip steps that depend on it.
bool Verdict::check(bool ok, const std::string& message) {
    if (!ok)
        fail(message);
    return ok;
}

void Verdict::fail(const std::string& message) {
    ++failures_;
    std::printf("FAIL %s: %s\n", rule_, message.c_str());
    // Flushed at once, so the line survives if a later platform call ends the process.
    std::fflush(stdout);
}

void Verdict::note(const std::string& message) const {
    std::printf("note %s: %s\n", rule_, message.c_str());
}

// Leaves failures_ alone, so passed() is unaffected.
void Verdict::unchecked(const std::string& reason) {
    unchecked_ = true;
    std::printf("unchecked %s: %s\n", rule_, reason.c_str());
}

std::string quoted(const char* text) {
    if (!text)
        return "(null)";
    const std::size_t length = std::strlen(text);
    // A text of 40 bytes is quoted whole; one of 300 gives its first 20, three dots and (300
    // bytes).
    if (length <= 40)
        return "\"" + std::string(text) + "\"";
    return "\"" + std::string(text, 20) + "...\" (" + std::to_string(length) + " bytes)";
}
