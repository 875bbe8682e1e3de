// The outcome of one rule of the platform check: its failures, each
// printed as one line that names the rule.
#pragma once

#include <string>

class Verdict {
public:
    explicit Verdict(const char* rule) : rule_(rule) {}

    /// Records a failure with \p message unless \p ok; returns \p ok.
    bool check(bool ok, const std::string& message);
    /// Prints "FAIL <rule>: <message>" and counts the failure.
    void fail(const std::string& message);
    /// Prints "note <rule>: <message>": what the run could not check.
    void note(const std::string& message) const;
    bool passed() const { return failures_ == 0; }
    const char* rule() const { return rule_; }

private:
    const char* rule_;
    int failures_ = 0;
};

/// A text for a message: quoted, long ones shortened, null as (null).
std::string quoted(const char* text);
