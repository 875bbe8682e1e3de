// Reading and tokenizing the console host's input: lines from a file or a
// prompt, words of a line, and numbers of a word.
#include "Input.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ostream>

// Turns raw input into lines, words and numbers. read() takes a C stream byte by byte and consumes
// an overlong line to its end, so that the next call starts on a fresh line. Bad words or numbers
// raise InputError, while a stream failure is returned as a result with its reason stored.
StreamLineSource::StreamLineSource(std::FILE* file, std::ostream* prompt_out)
    : file_(file), prompt_out_(prompt_out) {}

LineSource::Result StreamLineSource::read(std::string& line, const char* prompt) {
    if (prompt_out_)
        *prompt_out_ << prompt << std::flush;
    line.clear();
    overlong_ = false;
    bool any = false;
    for (;;) {
        // Cleared so that an old errno value is not reported as the cause of this read's failure.
        errno = 0;
        int c = std::getc(file_);
        if (c == EOF) {
            if (std::ferror(file_)) {
                int error = errno;
                failure_ = error ? std::strerror(error) : "read error";
                return Result::Failed;
            }
            // A last line without a line end is still delivered; the following call then returns
            // End.
            return any ? Result::Line : Result::End;
        }
        any = true;
        if (c == '\n')
            return Result::Line;
        if (c == '\r') {
            int next = std::getc(file_);
            // A byte other than LF already belongs to the next line, so it is put back.
            if (next != '\n' && next != EOF)
                std::ungetc(next, file_);
            else if (next == EOF && std::ferror(file_))
                continue;  // reported by the next getc
            return Result::Line;
        }
        if (line.size() < kMaxLine)
            line += static_cast<char>(c);
        else
            overlong_ = true;
    }
}

std::vector<std::string> tokenize(const std::string& line) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string token;
        // Quoted and plain parts join into one token: a"b c"d gives "ab cd".
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (line[i] == '"') {
                std::size_t close = line.find('"', i + 1);
                if (close == std::string::npos)
                    throw InputError("unterminated quote; expected a closing \"");
                token.append(line, i + 1, close - i - 1);
                i = close + 1;
            } else {
                token += line[i++];
            }
        }
        tokens.push_back(token);
    }
    return tokens;
}

int parseInt(const std::string& text, const char* what) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars accepts no plus sign, so it is skipped here; "+-5" keeps it and is rejected.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    int value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    if (text.empty() || error != std::errc() || end != last)
        throw InputError("bad " + std::string(what) + " \"" + text + "\"; expected a whole number" +
                         (error == std::errc::result_out_of_range ? " that fits an int" : ""));
    return value;
}
