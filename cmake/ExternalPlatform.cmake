# The application's platform libraries (KELM_Om, KELM_Core, KELM_Base) as the imported targets DocumentSystem::Platform::*.
# They are found under DS_PLATFORM_ROOT, with the declarations in
# platform/; nothing of the stand-in is built.
include(${CMAKE_CURRENT_LIST_DIR}/DocumentSystemPlatform.cmake)
if(NOT IS_DIRECTORY "${DS_PLATFORM_ROOT}")
    message(FATAL_ERROR "DS_PLATFORM=external needs DS_PLATFORM_ROOT, the folder of the platform's libraries")
endif()
# Its lib/, this build's library folders, and those of an install of the
# stand-in made by a top-level build (multiarch on Debian).
set(_suffixes lib ${CMAKE_INSTALL_LIBDIR} ${DS_STANDIN_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE)
    list(APPEND _suffixes lib/${CMAKE_LIBRARY_ARCHITECTURE} lib/${CMAKE_LIBRARY_ARCHITECTURE}/DocumentSystem/standin)
endif()
list(REMOVE_DUPLICATES _suffixes)
ds_find_platform(DS "${DS_PLATFORM_ROOT}" ${_suffixes})
if(DS_PLATFORM_MISSING)
    string(REPLACE ";" ", " _missing "${DS_PLATFORM_MISSING}")
    string(REPLACE ";" "/, " _looked "${_suffixes}")
    message(FATAL_ERROR "DS_PLATFORM_ROOT=${DS_PLATFORM_ROOT} holds no ${_missing} "
                        "(looked in its ${_looked}/ and bin/ and on the usual search paths)")
endif()
foreach(_name Om Core Base)
    set_target_properties(DocumentSystem::Platform::${_name} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/platform)
endforeach()
# The library's build links the platform by its libraries' own names.
foreach(_name Om Core Base)
    add_library(KELM_${_name} ALIAS DocumentSystem::Platform::${_name})
endforeach()
