// Bin look-up and the names the object manager derives.
#include "DsBinNames.h"

#include "KelmOm.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

// The bin of that name in memory, or null. Bins are looked up afresh by
// name; no bin pointer is kept between calls.
KsObjBin* findBin(const char* binName) {
    KsObjBin* bin = nullptr;
    return OmBinPtr(binName, &bin) != 0 ? bin : nullptr;
}

// The session bin name and session file path the object manager derives
// from a document name.
void sessionNames(const char* name, char (&ses_name)[KELM_NAME_SIZE],
                  char (&ses_path)[KELM_NAME_SIZE]) {
    OmDocBufPath(name, ses_name, KELM_NAME_SIZE, ses_path, KELM_NAME_SIZE);
    ses_name[KELM_NAME_SIZE - 1] = '\0';
    ses_path[KELM_NAME_SIZE - 1] = '\0';
}

// The name of a bin's backup bin.
void backupName(KsObjBin* bin, char (&bak_name)[KELM_NAME_SIZE]) {
    OmBinBakBinName(bin, bak_name, KELM_NAME_SIZE);
    bak_name[KELM_NAME_SIZE - 1] = '\0';
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
