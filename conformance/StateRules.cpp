// Rules of what calls leave alone: the document-record globals KgOm and
// KgOg under every object-manager call, and the table of bins and their
// names under look-ups and file reopening.
#include <string>
#include <vector>

#include "KelmOm.h"
#include "Rules.h"
#include "ScratchBin.h"
#include "Verdict.h"

// Points KgOm and KgOg at two local records, runs the object-manager calls in groups and compares
// both pointers after each group. The calls' own results are ignored, as only the globals matter
// here; a failure names the group and not the single call.
void checkGlobalsUntouched(Verdict& v, const Options&) {
    KsObjDoc* const foundCurrent = KgOm;
    KsObjDoc* const foundGlobal = KgOg;
    KsObjDoc current{};
    KsObjDoc global{};
    KsObjDoc other{};
    // Two distinct records, so a call that copies one global into the other is noticed too.
    KgOm = &current;
    KgOg = &global;
    bool untouched = true;
    auto expectGlobals = [&](const std::string& call) {
        // Only the first change is reported, but both pointers are set again after every group, so
        // later calls still start from the check's records.
        if (untouched)
            untouched = v.check(KgOm == &current && KgOg == &global,
                                call + " changed KgOm or KgOg: the object manager works on "
                                       "another document than the library made current");
        KgOm = &current;
        KgOg = &global;
    };
    {
        std::string sessionName;
        const ScratchBin buffer = newBufferBin(v, "DsCheckGlobalsDoc", sessionName);
        expectGlobals("OmDocBufPath or OmDocNewBuf");
        const ScratchBin target = newTargetBin(v, "DsCheckGlobalsDoc");
        expectGlobals("OmDocNewBin");
        if (buffer && target) {
            KsObjBin* const b = buffer.get();
            KsObjBin* const t = target.get();
            OmDocBufInit(b);
            OmDocBinInit(t);
            expectGlobals("OmDocBufInit or OmDocBinInit");
            KsObjBin* found = nullptr;
            OmBinPtr("DsCheckGlobalsDoc", &found);
            OmBinLocate("DsCheckGlobalsNeverStored", 0, &found);
            expectGlobals("OmBinPtr or OmBinLocate");
            const std::string name = OmNameGet(t);
            const std::string renamed = name + "-renamed";
            // The steps of a rename in order: close the file, take the old name out of the table,
            // set the new name, map, reopen, and sync the root. OmBinRemove gets the old name and
            // OmRootSync the new one.
            OmBinFileClose(t, 1);
            OmBinRemove(name.c_str(), 0);
            OmNameSet(t, renamed.c_str());
            OmBinMap(t);
            OmBinFileOpen(t, 1);
            OmRootSync(renamed.c_str(), t);
            expectGlobals("the calls of a rename");
            char bak_name[KELM_NAME_SIZE] = {};
            OmBinBakBinName(t, bak_name, KELM_NAME_SIZE);
            OmBinModified(renamed.c_str());
            int rootFlag = 0;
            OmBinRootModified(t, &rootFlag);
            OmTargIdx();
            expectGlobals("OmBinBakBinName, OmBinModified, OmBinRootModified or OmTargIdx");
        }
    }
    // The guards target and buffer went at the end of the block, in that order, while the check's
    // records were still current; this looks at what giving the bins back did.
    expectGlobals("OmBinUnMap");
    OmDocXnlListDelete(&other);
    expectGlobals("OmDocXnlListDelete of a record that is neither");
    OmDocXnlListDelete(&current);
    expectGlobals("OmDocXnlListDelete of the current record");
    OmDocXnIgnoreBadBin(OmDocXnIgnoreBadBin(1));
    expectGlobals("OmDocXnIgnoreBadBin");
    // Needed before returning: current and global are locals, and KgOm and KgOg would otherwise
    // point at dead records.
    KgOm = foundCurrent;
    KgOg = foundGlobal;
}

namespace {

// What the table shows of some bins: each found under the name it bears.
struct TableView {
    std::vector<KsObjBin*> bins;
    std::vector<std::string> names;
};

TableView viewOf(const std::vector<KsObjBin*>& bins) {
    TableView view;
    view.bins = bins;
    for (KsObjBin* bin : bins) {
        const char* borne = OmNameGet(bin);
        // A null name is kept as an empty string, so names stays parallel to bins.
        view.names.emplace_back(borne ? borne : "");
    }
    return view;
}

}  // namespace

void checkLookupsLeaveState(Verdict& v, const Options&) {
    std::string sessionName;
    const ScratchBin buffer = newBufferBin(v, "DsCheckLeaveDoc", sessionName);
    const ScratchBin target = newTargetBin(v, "DsCheckLeaveDoc");
    const ScratchBin third = newTargetBin(v, "DsCheckLeaveThird");
    if (!buffer || !target || !third)
        return;
    const TableView before = viewOf({buffer.get(), target.get(), third.get()});
    // The second differs from the document's name only in case and the third only by a trailing 2,
    // so a look-up that ignored case or matched a prefix would find a bin where none may be.
    const char* const absent[] = {"DsCheckLeaveAbsent", "dscheckleavedoc", "DsCheckLeaveDoc2"};
    bool kept = true;
    auto expectTable = [&](const char* calls) {
        if (!kept)
            return;
        // Reads the names again from the same pointers; a bin must both bear its old name and be
        // found under it. The first failure turns kept false and silences the rest.
        const TableView after = viewOf(before.bins);
        for (std::size_t i = 0; kept && i < before.bins.size(); ++i) {
            kept = v.check(after.names[i] == before.names[i],
                           std::string(calls) + " renamed the bin " +
                               quoted(before.names[i].c_str()) + " to " +
                               quoted(after.names[i].c_str())) &&
                   v.check(binInMemory(before.names[i]) == before.bins[i],
                           std::string(calls) + " took the bin " +
                               quoted(before.names[i].c_str()) + " out of the table");
        }
        for (const char* name : absent)
            if (kept)
                kept = v.check(binInMemory(name) == nullptr,
                               std::string(calls) + " entered a bin under " + quoted(name));
    };
    // A first check before the look-ups, so trouble from making the bins is not blamed on
    // OmBinPtr.
    expectTable("making the bins");
    // The second round repeats the look-ups on bins whose files were closed and reopened.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < before.bins.size(); ++i) {
            KsObjBin* found = nullptr;
            OmBinPtr(before.names[i].c_str(), &found);
        }
        for (const char* name : absent) {
            KsObjBin* found = nullptr;
            OmBinPtr(name, &found);
        }
        KsObjBin* found = nullptr;
        // Longer than the 256 bytes of a bin name.
        OmBinPtr(std::string(300, 'p').c_str(), &found);
        expectTable("OmBinPtr");
        for (KsObjBin* bin : before.bins)
            OmBinFileClose(bin, 1);
        expectTable("OmBinFileClose");
        for (KsObjBin* bin : before.bins)
            OmBinFileOpen(bin, 1);
        expectTable("OmBinFileOpen");
    }
}
