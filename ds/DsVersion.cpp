// The version of the library built, for a host's check at load time.
#include "DocumentSystem.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

int libraryVersion() noexcept {
    return DS_VERSION;
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
