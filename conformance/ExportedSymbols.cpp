// Looks names up in the loaded platform libraries: dlsym on Linux,
// GetProcAddress on Windows.
#include "ExportedSymbols.h"

#include <initializer_list>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

std::uintptr_t exportedAddress(const char* name) {
#if defined(_WIN32)
    // Which of the three libraries exports a name is the platform's choice.
    for (const char* module : {"KELM_Om.dll", "KELM_Core.dll", "KELM_Base.dll"}) {
        HMODULE handle = GetModuleHandleA(module);
        if (!handle)
            continue;
        if (FARPROC address = GetProcAddress(handle, name))
            return reinterpret_cast<std::uintptr_t>(address);
    }
    return 0;
#else
    return reinterpret_cast<std::uintptr_t>(dlsym(RTLD_DEFAULT, name));
#endif
}
