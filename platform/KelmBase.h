// The application base library KELM_Base: the base object with its
// function table and version logging, the trace and error services.
#pragma once

#include "KelmPlatform.h"

extern "C" {
KELM_BASE_API extern char TlCadVer[];  ///< version datum
KELM_BASE_API extern char TlCadRev[];  ///< revision datum
}

/// One 256-byte name entry of a list the application hands out.
typedef char KsBinName[KELM_NAME_SIZE];

/// The application's referenced-bins lister (function code 12): fills the
/// count and an array of names that the caller frees with KrMemFree.
typedef void(KELM_CDECL* KsRefBinLister)(int* count, KsBinName** names);

namespace Ap {

namespace Function {
enum Type { ReferencedBins = 12 };
/// Generic entry of the function table; cast to the code's own type.
typedef void(KELM_CDECL* Proc)(void);
}  // namespace Function

namespace Variable {
enum Type { CadVersion = 2, CadRevision = 3 };
}  // namespace Variable

class KELM_BASE_API Base {
public:
    /// The application base object; never null.
    static Base* instance();
    /// The function for a code, or null when the application has none.
    Function::Proc function(Function::Type type);
    /// Records a datum of the given type.
    void logVariable(Variable::Type type, void* datum);

private:
    Base() = default;
};

}  // namespace Ap

namespace Ts {
class KELM_BASE_API TraceService {
public:
    static int init();
    static int exit();
};
}  // namespace Ts

namespace TlEs {
class KELM_BASE_API ErrorService {
public:
    static int init();
    static int exit();
};
}  // namespace TlEs
