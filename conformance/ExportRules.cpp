// Rules of the exports: every function and datum under its plain name,
// every function called through a pointer of its declared type, and the
// document-record globals.
#include <cstdint>
#include <string>

#include "KelmBase.h"
#include "KelmCore.h"
#include "KelmOm.h"
#include "NamedCall.h"
#include "Rules.h"
#include "ScratchBin.h"

namespace {

struct Linked {
    const char* name;
    std::uintptr_t address;  // where the linker bound the import
};

#define LINKED(symbol)                                       \
    Linked {                                                 \
#symbol, reinterpret_cast < std::uintptr_t>(&symbol) \
    }

}  // namespace

void checkExportedNames(Verdict& v, const Options&) {
    // Every plain (not class-member) function and datum the library imports,
    // taken at run time: a constant table would hold the addresses of the
    // program's own import stubs on Windows.
    const Linked imports[] = {
        LINKED(KgOm),
        LINKED(KgOg),
        LINKED(KgOmNameSync),
        LINKED(TlCadVer),
        LINKED(TlCadRev),
        LINKED(KrOmInit),
        LINKED(KrOmExit),
        LINKED(OmBinPtr),
        LINKED(OmBinLocate),
        LINKED(OmNameGet),
        LINKED(OmNameSet),
        LINKED(OmBinMap),
        LINKED(OmBinRemove),
        LINKED(OmBinUnMap),
        LINKED(OmBinBakBinName),
        LINKED(OmBinFileClose),
        LINKED(OmBinFileOpen),
        LINKED(OmBinModified),
        LINKED(OmBinRootModified),
        LINKED(OmRootSync),
        LINKED(OmTargIdx),
        LINKED(OmDocBufPath),
        LINKED(OmDocNewBuf),
        LINKED(OmDocNewBin),
        LINKED(OmDocBufInit),
        LINKED(OmDocBinInit),
        LINKED(OmDocXnlListDelete),
        LINKED(OmDocXnIgnoreBadBin),
        LINKED(KrMemInit),
        LINKED(KrMemExit),
        LINKED(KrPathInit),
        LINKED(KrPathFree),
        LINKED(KrAcmLoad),
        LINKED(KrAcmFree),
        LINKED(KrToolsInit),
        LINKED(KrToolsExit),
        LINKED(KrMathInit),
        LINKED(KrMathExit),
        LINKED(KrDmgrInit),
        LINKED(KrDmgrExit),
        LINKED(KrMemAlloc),
        LINKED(KrMemFree),
        LINKED(KrErrDisable),
        LINKED(KrErrEnable),
        LINKED(KrStrCpy),
        LINKED(KrStrrchr),
        LINKED(KrPathDir),
        LINKED(KrPathName),
        LINKED(DmPathAdd),
        LINKED(DmPathDel),
    };

    for (const Linked& import : imports) {
        const std::uintptr_t address = exportedAddress(import.name);
        if (v.check(address != 0,
                    std::string(import.name) + " is not exported under its plain name"))
            v.check(
                address == import.address,
                std::string(import.name) + " is exported at another address than the one linked");
    }
}

#undef LINKED

// Calls every function that the start and stop rules do not, each through
// the pointer its plain name gives, with the arguments the library passes.
void checkCdeclCalls(Verdict& v, const Options&) {
    const char name[] = "DsCheckCdecl";
    char ses_name[KELM_NAME_SIZE] = {};
    char ses_path[KELM_NAME_SIZE] = {};
    callByName(v, NAMED(OmDocBufPath), name, ses_name, KELM_NAME_SIZE, ses_path, KELM_NAME_SIZE);
    ses_path[KELM_NAME_SIZE - 1] = '\0';
    KsObjBin* buffer = nullptr;
    callByName(v, NAMED(OmDocNewBuf), ses_path, &buffer);
    const ScratchBin bufferBin(buffer);
    if (buffer)
        callByName(v, NAMED(OmDocBufInit), buffer);
    KsObjBin* target = nullptr;
    callByName(v, NAMED(OmDocNewBin), name, &target);
    const ScratchBin targetBin(target);
    if (target) {
        callByName(v, NAMED(OmDocBinInit), target);
        KsObjBin* found = nullptr;
        callByName(v, NAMED(OmBinPtr), name, &found);
        callByName(v, NAMED(OmNameGet), target);
        callByName(v, NAMED(OmBinFileClose), target, 1);
        callByName(v, NAMED(OmBinRemove), name, 0);
        callByName(v, NAMED(OmNameSet), target, name);
        callByName(v, NAMED(OmBinMap), target);
        callByName(v, NAMED(OmBinFileOpen), target, 1);
        char bak_name[KELM_NAME_SIZE] = {};
        callByName(v, NAMED(OmBinBakBinName), target, bak_name, KELM_NAME_SIZE);
        callByName(v, NAMED(OmBinModified), name);
        int rootFlag = 0;
        callByName(v, NAMED(OmBinRootModified), target, &rootFlag);
        callByName(v, NAMED(OmRootSync), name, target);
    }
    KsObjBin* located = nullptr;
    if (callByName(v, NAMED(OmBinLocate), "DsCheckCdeclNotStored", 0, &located) == 0) {
        const ScratchBin locatedBin(located);
    }
    callByName(v, NAMED(OmBinUnMap), "DsCheckCdeclNotInMemory", 0);
    callByName(v, NAMED(OmTargIdx));
    KsObjDoc record{};
    callByName(v, NAMED(OmDocXnlListDelete), &record);
    const int previous = callByName(v, NAMED(OmDocXnIgnoreBadBin), 1);
    callByName(v, NAMED(OmDocXnIgnoreBadBin), previous);

    void* block = callByName(v, NAMED(KrMemAlloc), 16u);
    if (block)
        callByName(v, NAMED(KrMemFree), static_cast<void*>(&block));
    callByName(v, NAMED(KrErrDisable));
    callByName(v, NAMED(KrErrEnable));
    char text[KELM_PATH_SIZE] = {};
    callByName(v, NAMED(KrStrCpy), text, "C:\\ds\\P", KELM_NAME_SIZE);
    callByName(v, NAMED(KrStrrchr), "C:\\ds\\P", static_cast<int>('\\'));
    callByName(v, NAMED(KrPathDir), "C:\\ds\\P", text, KELM_PATH_SIZE);
    callByName(v, NAMED(KrPathName), "C:\\ds\\P", KELM_PATH_SIZE, text);
    callByName(v, NAMED(DmPathAdd), "C:\\ds-platform-check\\cdecl");
    callByName(v, NAMED(DmPathDel), "C:\\ds-platform-check\\cdecl");
}

void checkDocumentGlobals(Verdict& v, const Options&) {
    auto* current = reinterpret_cast<KsObjDoc**>(exportedAddress("KgOm"));
    auto* global = reinterpret_cast<KsObjDoc**>(exportedAddress("KgOg"));
    auto* nameSync = reinterpret_cast<const std::int32_t*>(exportedAddress("KgOmNameSync"));
    if (!v.check(current && global && nameSync, "KgOm, KgOg or KgOmNameSync is not exported"))
        return;
    KsObjDoc* const foundCurrent = KgOm;
    KsObjDoc* const foundGlobal = KgOg;
    KsObjDoc first{}, second{};
    KgOm = &first;
    KgOg = &second;
    v.check(*current == &first && *global == &second,
            "KgOm or KgOg written by name reads back otherwise through its export");
    *current = &second;
    *global = &first;
    v.check(KgOm == &second && KgOg == &first,
            "KgOm or KgOg written through its export reads back otherwise by name");
    v.check(*nameSync == KgOmNameSync, "KgOmNameSync reads otherwise through its export");
    KgOm = foundCurrent;
    KgOg = foundGlobal;
}
