// Test-only settings of the stand-in platform, read from the environment:
// a fault that breaks one rule of the platform's contract
// (DS_STANDIN_FAULT), bins in storage (DS_STANDIN_STORED,
// DS_STANDIN_STORED_SESSIONS), and the check that no other DS_STANDIN_
// variable is set. Built into each of the stand-in's libraries.
#pragma once

#include <set>
#include <string>

namespace StandInFaults {

/// Each breaks the rule of the platform check named in its comment.
enum class Fault {
    // The object manager.
    CreatedCountOne,          ///< "created-count-one": a made or located bin starts at map_count 1
    RemoveKeepsEntry,         ///< "remove-keeps-entry": OmBinRemove leaves the bin in the table
    LookupUncut,              ///< "lookup-uncut": names are looked up whole, not cut to 255 bytes
    LookupFoldsCase,          ///< "lookup-folds-case": OmBinPtr ignores letter case
    MadeNotInTable,           ///< "made-not-in-table": OmDocNewBin leaves its bin out of the table
    RenameCounts,             ///< "rename-counts": OmNameSet adds one to map_count
    MapKeepsOldName,          ///< "map-keeps-old-name": OmBinMap enters the bin under its old name too
    UnmapKeepsBin,            ///< "unmap-keeps-bin": OmBinUnMap reports success, unmaps nothing
    UnmapTakesBackup,         ///< "unmap-takes-backup": OmBinUnMap unmaps the bin's backup too
    UnmapNameFreed,           ///< "unmap-name-freed": OmBinUnMap reads its name after freeing the record
    LocateAny,                ///< "locate-any": OmBinLocate makes a bin for any name
    LocatedNamedByPath,       ///< "located-named-by-path": a located bin bears its file's path
    BadBinNoPrevious,         ///< "bad-bin-no-previous": OmDocXnIgnoreBadBin returns the new setting
    BackupNameUnterminated,   ///< "backup-name-unterminated": a long backup name fills the buffer, no NUL
    SessionNameUnterminated,  ///< "session-name-unterminated": likewise for OmDocBufPath
    BufInitCounts,            ///< "buf-init-counts": OmDocBufInit adds one to the bin it adopts
    NameGetShared,            ///< "name-get-shared": OmNameGet's text is one buffer for all bins
    BackupNameVaries,         ///< "backup-name-varies": the backup name depends on the record
    BackupNameStale,          ///< "backup-name-stale": the backup name is the one made, not borne
    SessionNameVaries,        ///< "session-name-varies": the session name avoids a bin in memory
    GlobalsMoved,             ///< "globals-moved": OmDocXnlListDelete makes its record KgOm
    KgOgMoved,                ///< "kgog-moved": OmDocXnlListDelete makes its record KgOg
    FileCloseDetaches,        ///< "file-close-detaches": OmBinFileClose takes the bin out of the table
    ReuseKeepsCount,          ///< "reuse-keeps-count": a freed record comes back with its map_count
    // The core library.
    StrCpyUnterminated,  ///< "strcpy-unterminated": KrStrCpy fills the room without a NUL
    StrrchrFirst,        ///< "strrchr-first": KrStrrchr points at the first occurrence
    PathDirWhole,        ///< "path-dir-whole": KrPathDir writes the whole path
    PathNameWhole,       ///< "path-name-whole": KrPathName writes the whole path
    PathAddNonZero,      ///< "path-add-nonzero": DmPathAdd adds the directory and returns 1
    MemAllocNull,        ///< "mem-alloc-null": KrMemAlloc of more than 256 bytes returns null
    // The application base.
    BaseInstanceVaries,  ///< "base-instance-varies": Ap::Base::instance() alternates two objects
    ListerNegative,      ///< "lister-negative": function code 12 is a lister writing count -1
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

/// The document names of DS_STANDIN_STORED_SESSIONS, separated by ';':
/// the session bin of each, named as the settings in force name it, is in
/// storage for the whole process. Read once.
const std::set<std::string>& storedSessionsByEnvironment();

/// Ends the process with exit status 2 and a message on standard error when
/// the environment holds a variable that begins with DS_STANDIN_ and is
/// none of the stand-in's, so that a misspelt name never runs as the
/// default stand-in.
void refuseUnknownVariables();

}  // namespace StandInFaults
