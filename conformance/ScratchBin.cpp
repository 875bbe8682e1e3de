// Makes bins for the rules and gives them back when a rule is done.
#include "ScratchBin.h"

#include "KelmOm.h"
#include "Verdict.h"

ScratchBin::~ScratchBin() {
    if (!bin_)
        return;
    const std::string name = OmNameGet(bin_) ? OmNameGet(bin_) : "";
    KsObjBin* there = binInMemory(name);
    if (there && there != bin_)
        return;  // another bin bears the name: unmapping would take that one
    if (!there)
        OmBinMap(bin_);
    bin_->map_count = 0;
    OmBinUnMap(name.c_str(), 0);
}

ScratchBin newTargetBin(Verdict& verdict, const std::string& name) {
    KsObjBin* bin = nullptr;
    const int result = OmDocNewBin(name.c_str(), &bin);
    verdict.check(result == 0 && bin, "OmDocNewBin(" + quoted(name.c_str()) + ") returned " +
                                          std::to_string(result) + (bin ? "" : " and no bin"));
    return ScratchBin(result == 0 ? bin : nullptr);
}

ScratchBin newBufferBin(Verdict& verdict, const std::string& documentName,
                        std::string& sessionName) {
    std::string sessionPath;
    sessionName = sessionNameOf(documentName, &sessionPath);
    KsObjBin* bin = nullptr;
    const int result = OmDocNewBuf(sessionPath.c_str(), &bin);
    verdict.check(result == 0 && bin, "OmDocNewBuf(" + quoted(sessionPath.c_str()) +
                                          ") returned " + std::to_string(result) +
                                          (bin ? "" : " and no bin"));
    return ScratchBin(result == 0 ? bin : nullptr);
}

std::string sessionNameOf(const std::string& documentName, std::string* sessionPath) {
    char ses_name[KELM_NAME_SIZE] = {};
    char ses_path[KELM_NAME_SIZE] = {};
    OmDocBufPath(documentName.c_str(), ses_name, KELM_NAME_SIZE, ses_path, KELM_NAME_SIZE);
    ses_name[KELM_NAME_SIZE - 1] = '\0';
    ses_path[KELM_NAME_SIZE - 1] = '\0';
    if (sessionPath)
        *sessionPath = ses_path;
    return ses_name;
}

KsObjBin* binInMemory(const std::string& name) {
    KsObjBin* bin = nullptr;
    return OmBinPtr(name.c_str(), &bin) != 0 ? bin : nullptr;
}
