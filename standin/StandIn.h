/// \file
/// Control interface of the stand-in platform (KELM_Om, KELM_Core,
/// KELM_Base): lets tests and host modules set up bins, steer the results
/// the library reacts to, and read a journal of every platform call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KelmBase.h"
#include "KelmCore.h"
#include "KelmOm.h"

/// The stand-in's controls, for the tests of a host module: link
/// DocumentSystem::KELM_StandIn and include StandIn.h.
namespace StandIn {

/// One platform call: its function name and its text arguments (bins by
/// name), joined by ", ".
struct Call {
    std::string function;  ///< the platform function's name
    std::string text;      ///< its text arguments, joined by ", "
};

// --- journal (KELM_Core) ---------------------------------------------------

/// Starts or stops recording calls; off after reset.
KELM_CORE_API void setJournal(bool on);
/// Whether calls are being recorded.
KELM_CORE_API bool journalOn();
/// Whether record() keeps or passes on calls: the journal is on or a sink
/// is set. The platform functions build a call's text only then.
KELM_CORE_API bool recording() noexcept;
/// Records one call when the journal is on; never throws.
KELM_CORE_API void record(const char* function, const std::string& text = std::string());
/// Records one call whose text `makeText()` builds, and builds it only
/// while recording(): the platform functions' texts cost nothing otherwise.
template <class MakeText>
void recordWith(const char* function, MakeText makeText) {
    if (recording())
        record(function, makeText());
}
/// The calls recorded since the journal was last cleared, in order.
KELM_CORE_API const std::vector<Call>& journal();
/// The function names of the journal, in order.
KELM_CORE_API std::vector<std::string> journalFunctions();
/// The text arguments of every journal entry of one function, in order.
KELM_CORE_API std::vector<std::string> journalTexts(const char* function);
/// Forgets the calls recorded so far.
KELM_CORE_API void clearJournal();
/// Called for every recorded call (in addition to storing it); null: none.
KELM_CORE_API void setJournalSink(std::function<void(const Call&)> sink);

/// Platform calls in progress, nested ones included. Out-of-memory tests
/// fail no allocation while a platform call runs: the platform reports its
/// own failures by results, and its allocations are not the library's.
KELM_CORE_API int platformDepth() noexcept;
/// Counts one more platform call in progress.
KELM_CORE_API void enterPlatform() noexcept;
/// Counts one platform call in progress less.
KELM_CORE_API void leavePlatform() noexcept;

/// Starts (and zeroes) or stops timing the platform calls: the time from
/// entering an outermost platform call to leaving it, added up. For
/// benchmarks, which take it out of the library's own share; call it
/// outside any platform call.
KELM_CORE_API void timePlatform(bool on) noexcept;
/// The seconds spent in platform calls since timing started.
KELM_CORE_API double platformSeconds() noexcept;

/// Counts one platform call for the length of a scope; every platform
/// function of the stand-in opens one first.
struct PlatformCall {
    PlatformCall() noexcept { enterPlatform(); }
    ~PlatformCall() { leavePlatform(); }
    PlatformCall(const PlatformCall&) = delete;
    PlatformCall& operator=(const PlatformCall&) = delete;
};

// --- unload (KELM_Core) ----------------------------------------------------

/// Runs \p check when KELM_Core's statics are destroyed at process exit:
/// after the libraries that import it (the library under test among them)
/// have destroyed theirs. A non-zero result ends the process at once with
/// that exit code. Null: no check. Not touched by reset.
KELM_CORE_API void atUnload(std::function<int()> check);

// --- core services (KELM_Core) ---------------------------------------------

/// Resets the core services: journal, search path, results, blocks.
KELM_CORE_API void resetCore();
/// What DmPathAdd returns from now on (0: success, the directory is added).
KELM_CORE_API void setPathAddResult(int result);
/// The directories DmPathAdd added (each once) and DmPathDel has not
/// removed, in order.
KELM_CORE_API const std::vector<std::string>& searchPath();
/// KrErrDisable calls minus KrErrEnable calls; 0 means error reporting is on.
KELM_CORE_API int errorsDisabled();
/// Blocks allocated with KrMemAlloc and not yet freed.
KELM_CORE_API int liveBlocks();
/// KrMemFree calls with a pointer the platform did not allocate.
KELM_CORE_API int badFrees();

// --- application base (KELM_Base) ------------------------------------------

/// A referenced-bins lister: sets the count and the names it hands out.
using Lister = std::function<void(int* count, KsBinName** names)>;

/// Resets the application base: no lister.
KELM_BASE_API void resetBase();
/// Installs the referenced-bins lister that function code 12 answers with.
KELM_BASE_API void setLister(Lister lister);
/// Removes the lister: function code 12 answers null.
KELM_BASE_API void removeLister();
/// Installs a lister that answers with these names.
KELM_BASE_API void setReferencedBins(const std::vector<std::string>& names);
/// Allocates a name array with KrMemAlloc and fills it, as a lister does.
KELM_BASE_API KsBinName* allocNames(const std::vector<std::string>& names);

// --- object manager (KELM_Om) ----------------------------------------------

/// How the stand-in plays the object manager where the contract leaves the
/// choice to it. The default is the stand-in's own scheme; the adversarial
/// one behaves as another object manager may, so that the library is held
/// to the contract alone.
struct Contract {
    /// Every byte of a bin record and of a document record that the
    /// contract does not name (the session mark included) holds the object
    /// manager's own data, which changes at every call that touches the
    /// record; the stand-in keeps its session mark elsewhere. Off: the
    /// reserved bytes stay zero and the record's session mark is kept.
    bool opaque_records = false;
    /// Session bins are named "<document name>.ses", a name a document can
    /// take (a document named "A.ses" is named like A's session bin), and
    /// so are their files. Off: `S:\sessions\<document name>.ses`, which no
    /// created name can be.
    bool plain_session_names = false;
    /// What OmBinBakBinName appends to a bin's name.
    std::string backup_suffix = ".bak";
    /// Freed bin records are kept and handed to the next bins made, last
    /// freed first, so that a newcomer takes a freed record's address.
    bool reuse_addresses = false;
};

/// The adversarial settings: opaque records, plain session names, the
/// backup suffix "~old" and address reuse.
KELM_OM_API Contract adversarialContract();
/// The settings the stand-in starts with, and that reset() restores: the
/// adversarial ones when the environment variable DS_STANDIN_ADVERSARIAL is
/// set to 1 at start, else the default ones.
KELM_OM_API const Contract& startContract();
/// The settings in force.
KELM_OM_API const Contract& contract();
/// Changes the settings until the next reset(); takes effect for records
/// made or touched from now on.
KELM_OM_API void setContract(const Contract& settings);

/// Resets the whole stand-in: frees every bin, forgets stored bins, sets
/// KgOm and KgOg to null, KgOmNameSync to 0, restores startContract(), and
/// resets core and base.
KELM_OM_API void reset();
/// The session bin name OmDocBufPath gives a document, which is also the
/// session file's path: `S:\sessions\` (none with plain session names), the
/// document name with backslashes replaced by '_' and cut so that the whole
/// fits 255 bytes, and ".ses" ("A" -> `S:\sessions\A.ses`, or `A.ses`).
KELM_OM_API std::string sessionName(const std::string& documentName);
/// The name OmBinBakBinName gives the backup bin of a bin of that name: the
/// name and the backup suffix, cut to 255 bytes.
KELM_OM_API std::string backupName(const std::string& binName);
/// Whether the stand-in made the bin as a session bin (the object
/// manager's own mark, kept outside the record); false for null.
KELM_OM_API bool isSession(const KsObjBin* bin);
/// Adds a bin to storage, so that OmBinLocate finds it. A bin whose name is
/// a session name (begins with `S:\sessions\`, or with plain session names
/// ends in ".ses"; case-sensitive) is a session bin, here and in mapBin;
/// any other is not. OmDocNewBuf makes session bins whatever their name.
KELM_OM_API void addStoredBin(const std::string& name);
/// Maps a new bin with map_count 0 into memory (or returns the mapped one).
KELM_OM_API KsObjBin* mapBin(const std::string& name);
/// The bin of that name in memory, or null.
KELM_OM_API KsObjBin* bin(const std::string& name);
/// The identity of a bin record the stand-in made: a number given once in
/// the process, never to another record, also when a record is freed and a
/// newcomer takes its name or its address. 0 for null.
/// The number the stand-in gave the bin when it made it, counting up from 1
/// over the process; 0 for null.
KELM_OM_API std::uint64_t serial(const KsObjBin* bin);
/// Unmaps and frees a bin behind the library's back (it leaves memory).
KELM_OM_API void dropBin(const std::string& name);
/// Gives a mapped bin a new name in the table and in its record.
KELM_OM_API void renameBin(const std::string& from, const std::string& to);
/// Names of the bins in memory, in name order.
KELM_OM_API std::vector<std::string> mappedBins();
/// Names passed to OmBinUnMap that unmapped a bin, in order: the most
/// recent 1024 only, so that the list stays bounded over a process' life.
KELM_OM_API const std::vector<std::string>& unmapped();
/// Sets the modify count of the bin of that name.
KELM_OM_API void setModifyCount(const std::string& name, int count);
/// What OmTargIdx returns from now on.
KELM_OM_API void setTargIdx(int result);
/// What OmBinModified returns for the bin of that name from now on.
KELM_OM_API void setBinModified(const std::string& name, int result);
/// OmBinRootModified for that bin returns result and writes flag.
KELM_OM_API void setRootModified(const std::string& name, int result, int flag);
/// The setting OmDocXnIgnoreBadBin reports as replaced by its next call.
KELM_OM_API void setXnIgnoreBadBin(int setting);
/// The current setting: what OmDocXnIgnoreBadBin or setXnIgnoreBadBin last set.
KELM_OM_API int xnIgnoreBadBin();
/// OmDocXnlListDelete calls since reset.
KELM_OM_API int xnlListDeletes();
/// Whether the bin's file is open (OmBinFileClose / OmBinFileOpen).
KELM_OM_API bool fileOpen(KsObjBin* bin);
/// While on, OmDocNewBin creates no bin, leaves the pointer as it was and
/// returns non-zero; off after reset.
KELM_OM_API void setNewBinFails(bool on);
/// While on, OmDocNewBuf and OmDocNewBin break the object manager's
/// contract: they give a new bin the other role's session mark (the one
/// isSession reports, and the record's, unless records are opaque). Off
/// after reset.
KELM_OM_API void setCreatedRolesSwapped(bool on);
/// For benchmarks: while on, every freed bin record is kept and handed to
/// the next bin made, last freed first (as with address reuse), and no
/// unmapped names are kept, so that once warm the object manager's calls
/// allocate nothing but a table's occasional rehash, and cost little beside
/// the library's own work. Off after reset.
KELM_OM_API void setLean(bool on);

}  // namespace StandIn
