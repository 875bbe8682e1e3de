// A bin the check made or located, given back to the object manager when
// the rule is done: entered again if the rule took it out of the table,
// its count set back to 0, and unmapped.
#pragma once

#include <string>

#include "KsObj.h"

class Verdict;

class ScratchBin {
public:
    ScratchBin() = default;
    explicit ScratchBin(KsObjBin* bin) : bin_(bin) {}
    ~ScratchBin();
    ScratchBin(ScratchBin&& other) noexcept : bin_(other.bin_) { other.bin_ = nullptr; }
    ScratchBin(const ScratchBin&) = delete;
    ScratchBin& operator=(const ScratchBin&) = delete;
    ScratchBin& operator=(ScratchBin&&) = delete;

    KsObjBin* get() const { return bin_; }
    explicit operator bool() const { return bin_ != nullptr; }
    /// The rule unmapped the bin itself: there is nothing to give back.
    void forget() { bin_ = nullptr; }

private:
    KsObjBin* bin_ = nullptr;
};

/// A target bin made by OmDocNewBin; a failure of \p verdict and an empty
/// guard when none results.
ScratchBin newTargetBin(Verdict& verdict, const std::string& name);

/// A buffer bin for the document \p documentName: the session names from
/// OmDocBufPath, the bin from OmDocNewBuf with the session path. Its
/// session bin name goes to \p sessionName.
ScratchBin newBufferBin(Verdict& verdict, const std::string& documentName,
                        std::string& sessionName);

/// The bin in memory under \p name, or null.
KsObjBin* binInMemory(const std::string& name);

/// The session bin name OmDocBufPath gives the document \p documentName;
/// its session path goes to \p sessionPath when given.
std::string sessionNameOf(const std::string& documentName, std::string* sessionPath = nullptr);
