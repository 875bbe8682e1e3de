// Records of the object manager: the document record held by every
// document and the bin record reached by pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KelmPlatform.h"

namespace TALVOR {
namespace KELM {
namespace Ds {
class Document;
}
}  // namespace KELM
}  // namespace TALVOR

/// One mapped stored file of the object manager. No pointer lives in the
/// record, so the offsets hold on every target.
///
/// The library's release builds read and write only the fields the
/// contract names: map_count (read and written: the library's own count of
/// its holders), modify_count, read_only, force_save_as and root_sync
/// (read), source_path (written from reopen_path, which is read) and
/// buffer_path (read and written). Every other byte is the object
/// manager's, and may hold anything. is_session sits at a guessed offset:
/// the contract gives the session mark none, so only debug builds read it,
/// to assert the object manager's guarantee that a buffer bin is a session
/// bin and a target bin is not.
struct KsObjBin {
    std::uint8_t om_reserved0[68];
    char source_path[KELM_NAME_SIZE];  ///< path the bin was opened from
    char buffer_path[KELM_NAME_SIZE];  ///< path of the bin's working file
    std::uint8_t om_reserved1[256];
    char reopen_path[KELM_NAME_SIZE];  ///< path a handed-over bin reopens from
    std::uint8_t om_reserved2[296];
    std::int32_t modify_count;  ///< non-zero: the bin is modified
    std::uint8_t om_reserved3[4];
    std::int32_t map_count;  ///< the library's holders of the bin
    std::uint8_t om_reserved4[280];
    std::uint8_t read_only;  ///< non-zero: read-only
    std::uint8_t om_reserved5[3];
    std::uint8_t root_sync;      ///< non-zero: the root follows renames
    std::uint8_t force_save_as;  ///< non-zero: must be saved under a new name
    std::uint8_t is_session;     ///< 1 for a session bin; read by debug assertions only
    std::uint8_t om_reserved6[1];
};

/// The object manager's record of one document, 80 bytes on 32-bit targets.
/// The library zeroes the whole record when it makes it, then reads and
/// writes only the named fields; the reserved bytes are the object
/// manager's.
struct KsObjDoc {
    TALVOR::KELM::Ds::Document* document;  ///< owning document, or null
    KsObjBin* current_bin;
    KsObjBin* primary_bin;
    KsObjBin* secondary_bin;
    KsObjBin* buffer_bin;
    KsObjBin* target_bin;
    std::uint32_t aux_word;
    KsObjBin* active_bin;
    std::uint32_t om_reserved0;
    std::uint16_t buffer_status;  ///< how the buffer bin was obtained
    std::uint16_t target_status;  ///< how the target bin was obtained
    std::uint8_t om_reserved1[40];
};

static_assert(offsetof(KsObjBin, source_path) == 68, "KsObjBin layout");
static_assert(offsetof(KsObjBin, buffer_path) == 324, "KsObjBin layout");
static_assert(offsetof(KsObjBin, reopen_path) == 836, "KsObjBin layout");
static_assert(offsetof(KsObjBin, modify_count) == 1388, "KsObjBin layout");
static_assert(offsetof(KsObjBin, map_count) == 1396, "KsObjBin layout");
static_assert(offsetof(KsObjBin, read_only) == 1680, "KsObjBin layout");
static_assert(offsetof(KsObjBin, root_sync) == 1684, "KsObjBin layout");
static_assert(offsetof(KsObjBin, force_save_as) == 1685, "KsObjBin layout");

// On 32-bit targets the document record has its fixed layout.
constexpr bool kKsObj32 = sizeof(void*) == 4;
static_assert(!kKsObj32 || sizeof(KsObjDoc) == 80, "KsObjDoc is 80 bytes on 32-bit targets");
static_assert(!kKsObj32 || offsetof(KsObjDoc, document) == 0, "KsObjDoc layout");
static_assert(!kKsObj32 || offsetof(KsObjDoc, current_bin) == 4, "KsObjDoc layout");
static_assert(!kKsObj32 || offsetof(KsObjDoc, primary_bin) == 8, "KsObjDoc layout");
static_assert(!kKsObj32 || offsetof(KsObjDoc, secondary_bin) == 12, "KsObjDoc layout");
static_assert(!kKsObj32 || offsetof(KsObjDoc, buffer_bin) == 16, "KsObjDoc layout");
static_assert(!kKsObj32 || offsetof(KsObjDoc, target_bin) == 20, "KsObjDoc layout");
static_assert(!kKsObj32 || offsetof(KsObjDoc, aux_word) == 24, "KsObjDoc layout");
static_assert(!kKsObj32 || offsetof(KsObjDoc, active_bin) == 28, "KsObjDoc layout");
static_assert(!kKsObj32 || offsetof(KsObjDoc, buffer_status) == 36, "KsObjDoc layout");
static_assert(!kKsObj32 || offsetof(KsObjDoc, target_status) == 38, "KsObjDoc layout");
