// The runtime's case-insensitive comparison of byte texts, as the registry
// uses it; private to the library.
#pragma once

#include <string.h>

#if !defined(_WIN32)
#include <cctype>
#endif

namespace TALVOR {
namespace KELM {
namespace Ds {

#if defined(_WIN32)
using ::_stricmp;
#else
/// Compares two texts after folding letters to lower case with the C
/// library's classification (ASCII A-Z in the default locale): 0 when equal,
/// else negative or positive as the first differing folded byte, unsigned.
inline int _stricmp(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        int cx = std::tolower(*x);
        int cy = std::tolower(*y);
        if (cx != cy || cx == 0)
            return cx - cy;
    }
}
#endif

}  // namespace Ds
}  // namespace KELM
}  // namespace TALVOR
