// Export, import and calling-convention macros shared by the platform
// libraries KELM_Om, KELM_Core and KELM_Base.
#pragma once

#if defined(_WIN32)
#define KELM_CDECL __cdecl
#define KELM_DLL_EXPORT __declspec(dllexport)
#define KELM_DLL_IMPORT __declspec(dllimport)
#else
#define KELM_CDECL
#define KELM_DLL_EXPORT __attribute__((visibility("default")))
#define KELM_DLL_IMPORT __attribute__((visibility("default")))
#endif

// Each platform library defines its own KELM_BUILDING_* while it is built;
// every other user of the declarations imports.
#if defined(KELM_BUILDING_OM)
#define KELM_OM_API KELM_DLL_EXPORT
#else
#define KELM_OM_API KELM_DLL_IMPORT
#endif

#if defined(KELM_BUILDING_CORE)
#define KELM_CORE_API KELM_DLL_EXPORT
#else
#define KELM_CORE_API KELM_DLL_IMPORT
#endif

#if defined(KELM_BUILDING_BASE)
#define KELM_BASE_API KELM_DLL_EXPORT
#else
#define KELM_BASE_API KELM_DLL_IMPORT
#endif

/// Size of every name or path buffer exchanged with the object manager.
#define KELM_NAME_SIZE 256
/// Size of the directory and file-name buffers of the path services.
#define KELM_PATH_SIZE 260
