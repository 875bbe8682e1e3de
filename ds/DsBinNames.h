// Bin look-up and the names the object manager derives, shared by binding,
// release, reference tracking and rename.
#pragma once

#include "KelmPlatform.h"
#include "KsObj.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

// The bin of that name in memory, or null. Bins are looked up afresh by
// name; no bin pointer is kept between calls.
KsObjBin* findBin(const char* binName);

// The session bin name and session file path the object manager derives
// from a document name.
void sessionNames(const char* name, char (&ses_name)[KELM_NAME_SIZE],
                  char (&ses_path)[KELM_NAME_SIZE]);

// The name of a bin's backup bin.
void backupName(KsObjBin* bin, char (&bak_name)[KELM_NAME_SIZE]);

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
