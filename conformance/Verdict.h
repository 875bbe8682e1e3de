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
    /// Prints "note <rule>: <message>": something the rule saw that is no
    /// failure and leaves nothing unchecked.
    void note(const std::string& message) const;
    /// Prints "unchecked <rule>: <reason>" and marks the rule not checked:
    /// this run could not check a part of it, for want of \p reason.
    void unchecked(const std::string& reason);
    bool passed() const { return failures_ == 0; }
    /// Whether every part of the rule was checked.
    bool checked() const { return !unchecked_; }
    const char* rule() const { return rule_; }

private:
    const char* rule_;
    int failures_ = 0;
    bool unchecked_ = false;
};

/// A text for a message: quoted, long ones shortened, null as (null).
std::string quoted(const char* text);
