// The console host's output: a buffered stream over a C stream that
// remembers the first write error.
#pragma once

#include <cstdio>
#include <streambuf>
#include <string>
#include <vector>

/// Collects output and hands it to a C stream only when full, at a flush
/// (the prompt, an error line) and at exit: a character device that writes
/// each call at once (a console under Wine) then takes a few large writes.
/// The first failed write is kept; later output is dropped.
/// Control bytes other than line feed and tab (a name's ESC, say) are
/// written as \xNN, so that no name or script text steers the terminal.
class OutputBuffer : public std::streambuf {
public:
    /// Writes to \p file (not owned) in blocks of \p capacity bytes; 0
    /// hands every character on at once.
    OutputBuffer(std::FILE* file, std::size_t capacity);
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    ~OutputBuffer() override;

    /// Whether a write failed; failure() says why.
    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    bool append(const char* text, std::size_t size);
    bool drain();
    bool write(const char* text, std::size_t size);

    std::FILE* file_;
    // Filled by xsputn(), not through a put area, so that every byte is seen.
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
    std::string failure_;
};
