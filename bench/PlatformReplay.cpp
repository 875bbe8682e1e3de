// The platform calls a document's creation, rename and deletion make, replayed alone.
#include "PlatformReplay.h"

#include <cstdio>
#include <vector>

#include "DocumentSystem.h"
#include "StandIn.h"

namespace bench {

namespace {

namespace ds = TALVOR::KELM::Ds;

// The two texts OmDocBufPath derives from one document name: `name` is the key the buffer bin is
// looked up and renamed by, `path` goes to OmDocNewBuf and into buffer_path. Both start zeroed, so
// they read as empty strings until that call fills them.
struct SessionNames {
    char name[KELM_NAME_SIZE] = {};
    char path[KELM_NAME_SIZE] = {};
};

SessionNames sessionNamesOf(const char* name) {
    SessionNames names;
    OmDocBufPath(name, names.name, KELM_NAME_SIZE, names.path, KELM_NAME_SIZE);
    return names;
}

// From memory, else located and adopted, else created, as binding does.
template <class Create, class Adopt>
KsObjBin* obtain(const char* name, Create create, Adopt adopt) {
    KsObjBin* bin = nullptr;
    if (OmBinPtr(name, &bin) != 0)
        return bin;
    // A non-zero result counts as found in OmBinPtr but as failure here, so the two tests read
    // alike and mean opposite things.
    if (OmBinLocate(name, 0, &bin) != 0) {
        // Whatever the failed locate left is dropped, so a create that sets nothing yields null,
        // which replayCreate checks for.
        bin = nullptr;
        create(&bin);
    } else {
        adopt(bin);
    }
    return bin;
}

// Unmaps a bin whose last holder went.
void release(KsObjBin* bin) {
    // The count falls before it is tested: with two holders the first release leaves 1 and keeps
    // the bin, the second reaches 0 and unmaps it. A null bin is skipped.
    if (bin && --bin->map_count <= 0)
        OmBinUnMap(OmNameGet(bin), 0);
}

// Takes plain function pointers, so the operations passed in can capture nothing. The journal is
// emptied first and returned by value, so each result holds one operation's calls and outlives the
// next clearing.
std::vector<StandIn::Call> journalOf(void (*operation)(const char*, const char*), const char* a,
                                     const char* b) {
    StandIn::clearJournal();
    StandIn::setJournal(true);
    operation(a, b);
    StandIn::setJournal(false);
    return StandIn::journal();
}

bool sameCalls(const char* what, const std::vector<StandIn::Call>& library,
               const std::vector<StandIn::Call>& replayed) {
    // Runs to the end of the longer journal: with 5 library calls and 4 replayed, the fifth pass
    // compares a call with "(nothing)" and fails. Two empty journals match.
    for (std::size_t i = 0; i < library.size() || i < replayed.size(); ++i) {
        const std::string ours =
            i < library.size() ? library[i].function + "(" + library[i].text + ")" : "(nothing)";
        const std::string theirs =
            i < replayed.size() ? replayed[i].function + "(" + replayed[i].text + ")" : "(nothing)";
        if (ours != theirs) {
            std::fprintf(stderr,
                         "DsBench: the replay of %s differs from the library at call %zu: "
                         "%s, replayed %s\n",
                         what, i + 1, ours.c_str(), theirs.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

ReplayedBins replayCreate(const char* name) {
    // The result is dropped; the call is here only to be made, in its place before the others.
    KrStrrchr(name, '\\');
    const SessionNames session = sessionNamesOf(name);
    ReplayedBins bins;
    bins.buffer = obtain(
        session.name, [&](KsObjBin** out) { OmDocNewBuf(session.path, out); },
        [](KsObjBin* bin) { OmDocBufInit(bin); });
    // One holder per bin, which replayDelete gives back. A bin found in memory keeps its earlier
    // holders, so its count may pass 1.
    if (bins.buffer)
        ++bins.buffer->map_count;
    bins.target = obtain(
        name, [&](KsObjBin** out) { OmDocNewBin(name, out); },
        [](KsObjBin* bin) { OmDocBinInit(bin); });
    if (bins.target)
        ++bins.target->map_count;
    return bins;
}

// Both bins must be non-null, since the buffer is written through unchecked.
void replayRename(const ReplayedBins& bins, const char* newName) {
    const SessionNames session = sessionNamesOf(newName);
    // Receives the result of three look-ups and is not read: only the calls matter.
    KsObjBin* found = nullptr;
    OmBinPtr(session.name, &found);
    OmNameGet(bins.target);
    OmBinPtr(newName, &found);
    char backup[KELM_NAME_SIZE] = {};
    OmBinBakBinName(bins.target, backup, KELM_NAME_SIZE);
    OmBinPtr(backup, &found);
    OmBinFileClose(bins.buffer, 1);
    // Removal goes by the bin's current name, so it has to precede OmNameSet; mapping follows once
    // the new name and path are in place.
    OmBinRemove(OmNameGet(bins.buffer), 0);
    OmNameSet(bins.buffer, session.name);
    KrStrCpy(bins.buffer->buffer_path, session.path, KELM_NAME_SIZE);
    OmBinMap(bins.buffer);
    OmBinFileOpen(bins.buffer, 1);
    OmBinRemove(OmNameGet(bins.target), 0);
    OmNameSet(bins.target, newName);
    OmBinMap(bins.target);
}

// The counts drop in the bins themselves, but the caller's pointers stay set, so `bins` must not
// be replayed again afterwards.
void replayDelete(const ReplayedBins& bins) {
    KsObjDoc record = {};
    OmDocXnlListDelete(&record);
    char backup[KELM_NAME_SIZE] = {};
    OmBinBakBinName(bins.target, backup, KELM_NAME_SIZE);
    KsObjBin* found = nullptr;
    OmBinPtr(backup, &found);
    OmBinUnMap(backup, 0);
    release(bins.buffer);
    release(bins.target);
}

bool replayMatchesLibrary() {
    StandIn::reset();
    ds::System* system = ds::System::instance();
    system->init();
    system->createDocument("Replay-Other");  // another document listed, as in the runs
    // Static so that the captureless lambdas below can reach it, carrying the bins from the
    // replayed create to the rename and the delete.
    static ReplayedBins replayed;
    auto libraryCreate = [](const char* name, const char*) {
        ds::System::instance()->createDocument(name);
    };
    auto libraryRename = [](const char* from, const char* to) {
        ds::System::instance()->renameDocument(from, to);
    };
    auto libraryDelete = [](const char* name, const char*) {
        ds::System::instance()->deleteDocument(name);
    };
    auto create = [](const char* name, const char*) { replayed = replayCreate(name); };
    auto rename = [](const char*, const char* to) { replayRename(replayed, to); };
    auto remove = [](const char*, const char*) { replayDelete(replayed); };
    const char* name = "Replay-00001";
    const char* renamed = "Replay-00002";
    const auto created = journalOf(libraryCreate, name, nullptr);
    const auto moved = journalOf(libraryRename, name, renamed);
    const auto deleted = journalOf(libraryDelete, renamed, nullptr);
    // The library's run ended by deleting its document, so the replay can start from the same
    // names.
    const auto created_again = journalOf(create, name, nullptr);
    const auto moved_again = journalOf(rename, name, renamed);
    const auto deleted_again = journalOf(remove, renamed, nullptr);
    // Stops at the first operation that differs, so at most one difference is printed.
    const bool same = sameCalls("createDocument", created, created_again) &&
                      sameCalls("renameDocument", moved, moved_again) &&
                      sameCalls("deleteDocument", deleted, deleted_again);
    system->clearDocuments();
    StandIn::reset();
    return same;
}

}  // namespace bench
