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
