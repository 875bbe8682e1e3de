// Reading and tokenizing the console host's input: lines from a file or a
// prompt, words of a line, and numbers of a word.
#pragma once

#include <cstddef>
#include <cstdio>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

/// A rejected command: says what was wrong and what was expected.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Where the host's lines come from.
class LineSource {
public:
    enum class Result {
        Line,   ///< a line was read (without its line end)
        End,    ///< the input ended
        Failed  ///< reading failed; failure() says why
    };
    /// The longest line taken whole; the rest of a longer one is skipped.
    static constexpr std::size_t kMaxLine = 4096;

    virtual ~LineSource() = default;
    /// Reads the next line; \p prompt is shown first where a person types.
    virtual Result read(std::string& line, const char* prompt) = 0;
    /// Whether the line last read was longer than kMaxLine and cut there.
    bool overlong() const { return overlong_; }
    /// Why reading failed.
    const std::string& failure() const { return failure_; }

protected:
    bool overlong_ = false;
    std::string failure_;
};

/// Lines of a C stream. A line ends at LF, CR LF or a lone CR; the last one
/// may have no line end. A read error is Failed, never taken for the end.
class StreamLineSource : public LineSource {
public:
    /// Reads \p file (not owned); \p prompt_out, when non-null, shows the
    /// prompt before each line (a person types at a plain console).
    StreamLineSource(std::FILE* file, std::ostream* prompt_out);
    Result read(std::string& line, const char* prompt) override;

private:
    std::FILE* file_;
    std::ostream* prompt_out_;
};

/// Splits a line at blanks; double quotes group a token, and "" is the
/// empty token. Backslashes are ordinary characters (paths use them).
std::vector<std::string> tokenize(const std::string& line);

/// A whole decimal int (an optional sign, then digits), or an InputError
/// that names \p what.
int parseInt(const std::string& text, const char* what);
