// The core library KELM_Core: services, memory, paths, texts, error
// reporting and the search path.
#pragma once

#include "KelmPlatform.h"

extern "C" {

KELM_CORE_API int KELM_CDECL KrMemInit(void);
KELM_CORE_API int KELM_CDECL KrMemExit(void);
KELM_CORE_API int KELM_CDECL KrPathInit(void);
KELM_CORE_API int KELM_CDECL KrPathFree(void);
KELM_CORE_API int KELM_CDECL KrAcmLoad(void);
KELM_CORE_API int KELM_CDECL KrAcmFree(void);
KELM_CORE_API int KELM_CDECL KrToolsInit(int a, int b);
KELM_CORE_API int KELM_CDECL KrToolsExit(void);
KELM_CORE_API int KELM_CDECL KrMathInit(int a, int b);
KELM_CORE_API int KELM_CDECL KrMathExit(void);
KELM_CORE_API int KELM_CDECL KrDmgrInit(int a, int b);
KELM_CORE_API int KELM_CDECL KrDmgrExit(void);

/// Allocates a block that KrMemFree gives back; null when memory runs out.
KELM_CORE_API void* KELM_CDECL KrMemAlloc(unsigned int size);
/// Takes the address of a block pointer: frees the block (allocated by the
/// platform) and sets the pointer to null.
KELM_CORE_API void KELM_CDECL KrMemFree(void* blockAddress);

KELM_CORE_API int KELM_CDECL KrErrDisable(void);
KELM_CORE_API int KELM_CDECL KrErrEnable(void);

/// Copies at most size bytes, NUL included; the result is always terminated.
KELM_CORE_API char* KELM_CDECL KrStrCpy(char* dest, const char* src, int size);
KELM_CORE_API const char* KELM_CDECL KrStrrchr(const char* text, int ch);
KELM_CORE_API int KELM_CDECL KrPathDir(const char* path, char* dir, int size);
KELM_CORE_API int KELM_CDECL KrPathName(const char* path, int size, char* name);

/// Adds a directory to the search path; 0 on success.
KELM_CORE_API int KELM_CDECL DmPathAdd(const char* dir);
KELM_CORE_API int KELM_CDECL DmPathDel(const char* dir);

}  // extern "C"
