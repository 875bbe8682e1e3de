// Test-only settings of the stand-in object manager, read from the
// environment: a fault that breaks one rule of the object manager's
// contract (DS_STANDIN_FAULT), and bins in storage (DS_STANDIN_STORED).
#pragma once

#include <string>

namespace StandInFaults {

enum class Fault {
    /// "created-count-one": a bin made or located starts with map_count 1.
    CreatedCountOne,
    /// "remove-keeps-entry": OmBinRemove reports success and leaves the bin
    /// in the table.
    RemoveKeepsEntry,
    /// "lookup-uncut": a name is looked up whole, without the 255-byte cut
    /// of stored names (OmBinPtr, OmBinRemove, OmBinUnMap).
    LookupUncut,
};

/// Whether DS_STANDIN_FAULT names this fault. The variable is read once; an
/// unset or empty one names none, and a name that is no fault ends the
/// process with exit status 2 and a message on standard error, so that a
/// misspelt setting never runs as the unbroken stand-in.
bool on(Fault fault);

/// Whether DS_STANDIN_STORED, bin names separated by ';', holds \p name
/// exactly: such a bin is in storage for the whole process (reset does not
/// forget it). Read once.
bool storedByEnvironment(const char* name);

}  // namespace StandInFaults
