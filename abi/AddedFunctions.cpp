// Two functions a later version might add, exported beside the library's own for the checks of abi.symbols.
#include "DocumentSystem.h"

namespace TALVOR {
namespace KELM {
namespace Ds {

DS_API int abiCheckAdded() noexcept;
DS_API int abiCheckAddedLater() noexcept;

int abiCheckAdded() noexcept {
    return 1;
}

int abiCheckAddedLater() noexcept {
    return 2;
}

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
