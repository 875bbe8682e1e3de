// The object manager KELM_Om: bins, document records and their globals.
#pragma once

#include "KsObj.h"

extern "C" {

KELM_OM_API extern KsObjDoc* KgOm;             ///< the current document record
KELM_OM_API extern KsObjDoc* KgOg;             ///< the global document record
KELM_OM_API extern std::int32_t KgOmNameSync;  ///< non-zero: roots follow bin renames

KELM_OM_API int KELM_CDECL KrOmInit(int a, int b);
KELM_OM_API int KELM_CDECL KrOmExit(void);

/// Non-zero, with *bin set, when a bin of that name is in memory.
KELM_OM_API int KELM_CDECL OmBinPtr(const char* name, KsObjBin** bin);
/// Zero, with *bin set, when the bin was located in storage.
KELM_OM_API int KELM_CDECL OmBinLocate(const char* name, int mode, KsObjBin** bin);
KELM_OM_API const char* KELM_CDECL OmNameGet(KsObjBin* bin);
KELM_OM_API int KELM_CDECL OmNameSet(KsObjBin* bin, const char* name);
KELM_OM_API int KELM_CDECL OmBinMap(KsObjBin* bin);
KELM_OM_API int KELM_CDECL OmBinRemove(const char* name, int mode);
KELM_OM_API int KELM_CDECL OmBinUnMap(const char* name, int mode);
KELM_OM_API int KELM_CDECL OmBinBakBinName(KsObjBin* bin, char* buffer, int size);
KELM_OM_API int KELM_CDECL OmBinFileClose(KsObjBin* bin, int mode);
KELM_OM_API int KELM_CDECL OmBinFileOpen(KsObjBin* bin, int mode);
KELM_OM_API int KELM_CDECL OmBinModified(const char* name);
KELM_OM_API int KELM_CDECL OmBinRootModified(KsObjBin* bin, int* modified);
KELM_OM_API int KELM_CDECL OmRootSync(const char* name, KsObjBin* bin);
KELM_OM_API int KELM_CDECL OmTargIdx(void);

KELM_OM_API int KELM_CDECL OmDocBufPath(const char* name, char* sesName, int sesNameSize,
                                        char* sesPath, int sesPathSize);
KELM_OM_API int KELM_CDECL OmDocNewBuf(const char* sesPath, KsObjBin** bin);
KELM_OM_API int KELM_CDECL OmDocNewBin(const char* name, KsObjBin** bin);
KELM_OM_API int KELM_CDECL OmDocBufInit(KsObjBin* bin);
KELM_OM_API int KELM_CDECL OmDocBinInit(KsObjBin* bin);
KELM_OM_API int KELM_CDECL OmDocXnlListDelete(KsObjDoc* doc);
/// Sets the tolerance of bad bins; returns the setting it replaces.
KELM_OM_API int KELM_CDECL OmDocXnIgnoreBadBin(int ignore);

}  // extern "C"
