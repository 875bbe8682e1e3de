// Finds a platform function or datum by its plain exported name, as a
// program that loads the platform at run time would.
#pragma once

#include <cstdint>

/// The address that one of the platform libraries exports under \p name
/// (dlsym on Linux; GetProcAddress on KELM_Om.dll, KELM_Core.dll and
/// KELM_Base.dll on Windows); 0 when none does.
std::uintptr_t exportedAddress(const char* name);

/// The function exported under \p name as a pointer of \p linked's type;
/// null when none is exported.
template <typename Fn>
Fn exportedFunction(const char* name, Fn /*linked*/) {
    return reinterpret_cast<Fn>(exportedAddress(name));
}
