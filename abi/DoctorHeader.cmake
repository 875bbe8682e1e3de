# Writes a copy of the public header with one ABI change made as a developer would make it, for the checks of abi.layout.
#   cmake -DHEADER=.../DocumentSystem.h -DCHANGE=... -DOUT=... -P DoctorHeader.cmake
# CHANGE is one of
#   virtual-inserted       a virtual function declared before ~Database()
#   enumerators-swapped    Variable::Name3 and Name4 in each other's place
#   signals-swapped        System::documentCreated and documentAdded in each other's place
#   function-added         an exported function, with the minor version raised
#   enum-added             an enum of its own in Document
#   class-added            an exported class of its own
#   virtual-appended       a virtual function declared after ~Document()
#   overloads-appended     two overloads of a virtual function after ~Document()
#   overloads-swapped      the same two declared the other way round
#   patch-raised           the patch version raised, nothing else
# Each fails here if the text it changes is gone from the header, so that a
# check of the check never passes by comparing an unchanged header.
cmake_policy(VERSION 3.25)
file(READ ${HEADER} _text)
set(_doctor "DoctorHeader: ${CHANGE}: the header")
include(${CMAKE_CURRENT_LIST_DIR}/ReplaceOnce.cmake)
if(CHANGE STREQUAL "virtual-inserted")
    replace("    virtual ~Database();\n" "    virtual void abiCheckInserted();\n    virtual ~Database();\n")
elseif(CHANGE STREQUAL "enumerators-swapped")
    replace("        Name3,\n        Name4,\n" "        Name4,\n        Name3,\n")
elseif(CHANGE STREQUAL "signals-swapped")
    replace("> documentCreated;" "> documentSwappedAway;")
    replace("> documentAdded;" "> documentCreated;")
    replace("> documentSwappedAway;" "> documentAdded;")
elseif(CHANGE STREQUAL "enum-added")
    replace("    enum UpdateFlags {\n" "    enum AbiCheckAdded { AbiCheckAddedOne = 1 };\n    enum UpdateFlags {\n")
elseif(CHANGE STREQUAL "class-added")
    replace("DS_API int libraryVersion() noexcept;\n"
            "DS_API int libraryVersion() noexcept;\n/// Added for the checks of the ABI checks.\nclass DS_API AbiCheckClass {\npublic:\n    long value = 0;\n};\n")
elseif(CHANGE STREQUAL "virtual-appended")
    replace("    virtual ~Document();\n" "    virtual ~Document();\n    virtual void abiCheckAppended();\n")
elseif(CHANGE STREQUAL "overloads-appended")
    replace("    virtual ~Document();\n"
            "    virtual ~Document();\n    virtual void abiCheckOverload(int);\n    virtual void abiCheckOverload(double);\n")
elseif(CHANGE STREQUAL "overloads-swapped")
    replace("    virtual ~Document();\n"
            "    virtual ~Document();\n    virtual void abiCheckOverload(double);\n    virtual void abiCheckOverload(int);\n")
elseif(CHANGE STREQUAL "function-added")
    if(NOT _text MATCHES "\n#define DS_VERSION_MINOR ([0-9]+)\n")
        message(FATAL_ERROR "DoctorHeader: ${CHANGE}: the header defines no DS_VERSION_MINOR")
    endif()
    math(EXPR _minor "${CMAKE_MATCH_1} + 1")
    replace("\n#define DS_VERSION_MINOR ${CMAKE_MATCH_1}\n" "\n#define DS_VERSION_MINOR ${_minor}\n")
    replace("DS_API int libraryVersion() noexcept;\n"
            "DS_API int libraryVersion() noexcept;\n/// Added for the checks of the ABI checks.\nDS_API int abiCheckAdded() noexcept;\n")
elseif(CHANGE STREQUAL "patch-raised")
    if(NOT _text MATCHES "\n#define DS_VERSION_PATCH ([0-9]+)\n")
        message(FATAL_ERROR "DoctorHeader: ${CHANGE}: the header defines no DS_VERSION_PATCH")
    endif()
    math(EXPR _patch "${CMAKE_MATCH_1} + 1")
    replace("\n#define DS_VERSION_PATCH ${CMAKE_MATCH_1}\n" "\n#define DS_VERSION_PATCH ${_patch}\n")
else()
    message(FATAL_ERROR "DoctorHeader: no change ${CHANGE}")
endif()
file(WRITE ${OUT}.new "${_text}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
