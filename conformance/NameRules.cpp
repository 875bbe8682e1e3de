// Rules of names: finding a bin by its exact bytes, the 255-byte cut of
// stored names, and the bounded backup and session names.
#include <cstring>
#include <string>

#include "Canary.h"
#include "KelmOm.h"
#include "Rules.h"
#include "ScratchBin.h"
#include "Verdict.h"

namespace {

constexpr std::size_t kStoredLength = KELM_NAME_SIZE - 1;

// The bin that binding reaches for `name`, the library's way: in memory,
// else located, else made. Null when none results.
KsObjBin* bindingReaches(const std::string& name) {
    if (KsObjBin* bin = binInMemory(name))
        return bin;
    KsObjBin* bin = nullptr;
    if (OmBinLocate(name.c_str(), 0, &bin) == 0)
        return bin;
    bin = nullptr;
    OmDocNewBin(name.c_str(), &bin);
    return bin;
}

}  // namespace

void checkFindExactBytes(Verdict& v, const Options&) {
    const std::string name = "DsCheckCase";
    const ScratchBin target = newTargetBin(v, name);
    if (!target)
        return;
    v.check(binInMemory(name) == target.get(),
            "OmBinPtr(" + quoted(name.c_str()) + ") does not find the bin of that name");
    for (const char* other : {"dscheckcase", "DSCHECKCASE", "DsCheckcase", "DsCheckCas",
                              "DsCheckCaseX", "DsCheckCase ", " DsCheckCase"}) {
        KsObjBin* found = nullptr;
        const int result = OmBinPtr(other, &found);
        v.check(result == 0 || found != target.get(),
                "OmBinPtr(" + quoted(other) + ") finds the bin named " + quoted(name.c_str()));
    }
}

void checkNameCut255(Verdict& v, const Options&) {
    struct Case {
        std::size_t length;
        char fill;
    };
    const Case cases[] = {{254, 'a'}, {255, 'b'}, {256, 'c'}, {300, 'd'}};
    for (const Case& c : cases) {
        const std::string name(c.length, c.fill);
        const std::string stored = name.substr(0, kStoredLength);
        const std::string what = "a bin made under a " + std::to_string(c.length) + "-byte name";
        const ScratchBin made = newTargetBin(v, name);
        if (!made)
            continue;
        const char* borne = OmNameGet(made.get());
        v.check(borne && stored == borne, what + " bears " +
                                              std::to_string(borne ? std::strlen(borne) : 0) +
                                              " bytes, not " + std::to_string(stored.size()));
        v.check(binInMemory(stored) == made.get(),
                "OmBinPtr of the first 255 bytes does not find " + what);
        if (c.length < kStoredLength) {
            v.check(binInMemory(name + "x") != made.get(),
                    "OmBinPtr of a 255-byte name finds " + what);
            continue;
        }
        v.check(binInMemory(name) == made.get(),
                "OmBinPtr of the whole name does not find " + what);
        // Another name longer than 255 bytes that begins with the same 255.
        const std::string longer = stored + "-another-tail";
        KsObjBin* reached = bindingReaches(longer);
        const ScratchBin second(reached != made.get() ? reached : nullptr);
        v.check(reached == made.get(),
                "binding a longer name with the same first 255 bytes as " + what +
                    " (OmBinPtr, else OmBinLocate, else OmDocNewBin) reached " +
                    (reached ? "a second bin" : "no bin"));
    }
}

void checkBackupNameBounded(Verdict& v, const Options&) {
    for (const std::string& name :
         {std::string("DsCheckBackup"), std::string(kStoredLength, 'k')}) {
        const ScratchBin target = newTargetBin(v, name);
        if (!target)
            continue;
        const std::string what =
            "OmBinBakBinName of a bin with a " + std::to_string(name.size()) + "-byte name, size ";
        for (int size : {KELM_NAME_SIZE, 8, 2, 1}) {
            Canary buffer(static_cast<std::size_t>(size));
            OmBinBakBinName(target.get(), buffer.data(), buffer.size());
            const std::string call = what + std::to_string(size);
            if (!checkBounded(v, buffer, call))
                continue;
            if (size == KELM_NAME_SIZE)
                v.check(buffer.text()[0] != '\0', call + ": the name is empty");
        }
    }
}

void checkSessionNamesBounded(Verdict& v, const Options&) {
    struct Case {
        std::size_t nameLength;
        int nameSize, pathSize;
    };
    const Case cases[] = {{14, KELM_NAME_SIZE, KELM_NAME_SIZE},
                          {300, KELM_NAME_SIZE, KELM_NAME_SIZE},
                          {14, 8, KELM_NAME_SIZE},
                          {14, KELM_NAME_SIZE, 8},
                          {300, 1, 1}};
    for (const Case& c : cases) {
        const std::string document = "DsCheckSes" + std::string(c.nameLength - 10, 's');
        Canary name(static_cast<std::size_t>(c.nameSize));
        Canary path(static_cast<std::size_t>(c.pathSize));
        OmDocBufPath(document.c_str(), name.data(), name.size(), path.data(), path.size());
        const std::string call = "OmDocBufPath of a " + std::to_string(c.nameLength) +
                                 "-byte name, sizes " + std::to_string(c.nameSize) + " and " +
                                 std::to_string(c.pathSize);
        if (!checkBounded(v, name, call + ", the session name") ||
            !checkBounded(v, path, call + ", the session path"))
            continue;
        if (c.nameSize == KELM_NAME_SIZE)
            v.check(name.text()[0] != '\0' && document.compare(0, kStoredLength, name.text()) != 0,
                    call + ": the session name is empty or the document's target name");
        if (c.pathSize == KELM_NAME_SIZE)
            v.check(path.text()[0] != '\0', call + ": the session path is empty");
    }
}

void checkNameTextStable(Verdict& v, const Options&) {
    const std::string name = "DsCheckNameText";
    const std::string otherName = "DsCheckNameTextOther";
    const ScratchBin target = newTargetBin(v, name);
    const ScratchBin other = newTargetBin(v, otherName);
    if (!target || !other)
        return;
    KsObjBin* const bin = target.get();
    // The library passes this text on, and keeps it, across the calls below.
    const char* const text = OmNameGet(bin);
    if (!v.check(text && name == text, "OmNameGet of the bin made under " +
                                           quoted(name.c_str()) + " is " + quoted(text)))
        return;
    bool kept = true;
    auto expectKept = [&](const char* calls) {
        if (kept)
            kept = v.check(name == text, std::string("the text OmNameGet gave changed to ") +
                                             quoted(text) + " after " + calls);
    };
    OmNameGet(other.get());
    expectKept("OmNameGet of another bin");
    KsObjBin* found = nullptr;
    OmBinPtr(otherName.c_str(), &found);
    OmBinPtr("DsCheckNameTextNotInMemory", &found);
    expectKept("OmBinPtr");
    char bak_name[KELM_NAME_SIZE] = {};
    OmBinBakBinName(bin, bak_name, KELM_NAME_SIZE);
    OmBinBakBinName(other.get(), bak_name, KELM_NAME_SIZE);
    expectKept("OmBinBakBinName");
    OmBinFileClose(bin, 1);
    OmBinFileOpen(bin, 1);
    expectKept("OmBinFileClose and OmBinFileOpen");
    char ses_name[KELM_NAME_SIZE] = {};
    char ses_path[KELM_NAME_SIZE] = {};
    OmDocBufPath(name.c_str(), ses_name, KELM_NAME_SIZE, ses_path, KELM_NAME_SIZE);
    expectKept("OmDocBufPath");
    OmBinModified(name.c_str());
    int rootFlag = 0;
    OmBinRootModified(bin, &rootFlag);
    expectKept("OmBinModified and OmBinRootModified");
    {
        const ScratchBin passing = newTargetBin(v, "DsCheckNameTextPassing");
        if (passing)
            OmNameGet(passing.get());
    }
    expectKept("another bin made, named and unmapped");
    OmNameGet(bin);
    expectKept("OmNameGet of the same bin again");
}

namespace {

std::string backupNameOf(KsObjBin* bin) {
    char bak_name[KELM_NAME_SIZE] = {};
    OmBinBakBinName(bin, bak_name, KELM_NAME_SIZE);
    bak_name[KELM_NAME_SIZE - 1] = '\0';
    return bak_name;
}

}  // namespace

void checkNamesPure(Verdict& v, const Options&) {
    // A session name, whatever is in memory: the library derives it again
    // for every document of that name and for the rename's clash test.
    const std::string document = "DsCheckPure";
    const std::string session = sessionNameOf(document);
    auto expectSession = [&](const char* when) {
        const std::string again = sessionNameOf(document);
        v.check(again == session, "OmDocBufPath of " + quoted(document.c_str()) + " gave " +
                                      quoted(session.c_str()) + ", then " +
                                      quoted(again.c_str()) + " " + when);
    };
    {
        std::string madeSession;
        const ScratchBin buffer = newBufferBin(v, document, madeSession);
        expectSession("with its session bin in memory");
        const ScratchBin target = newTargetBin(v, document);
        expectSession("with its target bin in memory too");
    }
    expectSession("once both were unmapped");

    // A backup name, whichever record bears the name: the library unmaps a
    // backup by the name it derives for the bin that bears the name now.
    const std::string name = "DsCheckPureBin";
    std::string backup;
    {
        const ScratchBin first = newTargetBin(v, name);
        if (!first)
            return;
        backup = backupNameOf(first.get());
        const ScratchBin backupBin = newTargetBin(v, backup);
        const std::string again = backupNameOf(first.get());
        v.check(again == backup, "OmBinBakBinName of one bin gave " + quoted(backup.c_str()) +
                                     ", then " + quoted(again.c_str()) +
                                     " with its backup bin in memory");
    }
    {
        const ScratchBin second = newTargetBin(v, name);
        if (second) {
            const std::string again = backupNameOf(second.get());
            v.check(again == backup,
                    "OmBinBakBinName of another record under the same name gave " +
                        quoted(again.c_str()) + ", not " + quoted(backup.c_str()));
        }
    }
    const std::string before = "DsCheckPureRenamed";
    const ScratchBin renamed = newTargetBin(v, before);
    if (!renamed)
        return;
    OmBinRemove(before.c_str(), 0);
    OmNameSet(renamed.get(), name.c_str());
    OmBinMap(renamed.get());
    const std::string again = backupNameOf(renamed.get());
    v.check(again == backup, "OmBinBakBinName of a bin renamed to " + quoted(name.c_str()) +
                                 " gave " + quoted(again.c_str()) + ", not " +
                                 quoted(backup.c_str()));
}
