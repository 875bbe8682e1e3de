// The platform calls a document's creation, rename and deletion make,
// replayed alone, so that the library's own share of each can be told.
#pragma once

#include <string>

#include "KsObj.h"

namespace bench {

/// The bins a replayed document holds, as its two Databases would.
struct ReplayedBins {
    KsObjBin* buffer = nullptr;
    KsObjBin* target = nullptr;
};

/// The object manager's calls of createDocument(name), with the holders
/// the Databases count.
ReplayedBins replayCreate(const char* name);
/// The calls of renaming a document holding `bins` to `newName` when no
/// other document or bin is in the way.
void replayRename(const ReplayedBins& bins, const char* newName);
/// The calls of deleting a document holding `bins`, nothing referenced.
void replayDelete(const ReplayedBins& bins);

/// Runs each operation once through the library and once replayed, with
/// the stand-in's journal on, and compares the two journals call by call;
/// prints the first difference and returns false when they differ, since
/// then the library's share cannot be told from the replay.
bool replayMatchesLibrary();

}  // namespace bench
