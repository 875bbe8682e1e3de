// The rules of the platform check: what the library relies on from the
// object manager, the core library and the application base, one
// function a rule.
#pragma once

#include <string>
#include <vector>

class Verdict;

/// What the command line tells the rules.
struct Options {
    /// Names of ordinary bins in storage and not in memory (--stored).
    std::vector<std::string> stored;
    /// Document names whose session bins are in storage and not in memory
    /// (--stored-session).
    std::vector<std::string> storedSessions;
};

using RuleCheck = void (*)(Verdict&, const Options&);

struct Rule {
    const char* name;
    const char* meaning;  ///< one line: what the library relies on
    RuleCheck check;
};

/// Every rule in the order they run: the services start first and stop last.
const std::vector<Rule>& rules();

// Services and texts of the core library and the application base.
void checkServicesStart(Verdict&, const Options&);
void checkServicesStop(Verdict&, const Options&);
void checkStrCpyBounded(Verdict&, const Options&);
void checkStrrchrLast(Verdict&, const Options&);
void checkPathDir(Verdict&, const Options&);
void checkPathName(Verdict&, const Options&);
void checkSearchPathAdd(Verdict&, const Options&);
void checkMemoryBlocks(Verdict&, const Options&);
void checkBaseInstance(Verdict&, const Options&);
void checkReferencedBinsLister(Verdict&, const Options&);

// Exports: names, calling convention, data.
void checkExportedNames(Verdict&, const Options&);
void checkCdeclCalls(Verdict&, const Options&);
void checkDocumentGlobals(Verdict&, const Options&);

// Bins: counts, the table, locating.
void checkCreatedCountZero(Verdict&, const Options&);
void checkCreatedInTable(Verdict&, const Options&);
void checkCountUntouched(Verdict&, const Options&);
void checkRemoveDetaches(Verdict&, const Options&);
void checkMapUnderName(Verdict&, const Options&);
void checkUnmapReleases(Verdict&, const Options&);
void checkLocateResult(Verdict&, const Options&);
void checkLocatedSession(Verdict&, const Options&);
void checkUnmapSparesBackup(Verdict&, const Options&);
void checkUnmapOwnName(Verdict&, const Options&);
void checkFreedAddressFresh(Verdict&, const Options&);
void checkBadBinSetting(Verdict&, const Options&);

// What calls leave alone: the document-record globals, the table and names.
void checkGlobalsUntouched(Verdict&, const Options&);
void checkLookupsLeaveState(Verdict&, const Options&);

// Names: finding, the 255-byte cut, bounded texts.
void checkFindExactBytes(Verdict&, const Options&);
void checkNameCut255(Verdict&, const Options&);
void checkBackupNameBounded(Verdict&, const Options&);
void checkSessionNamesBounded(Verdict&, const Options&);
void checkNameTextStable(Verdict&, const Options&);
void checkNamesPure(Verdict&, const Options&);
