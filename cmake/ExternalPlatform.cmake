# The application's platform libraries (KELM_Om, KELM_Core, KELM_Base) as the imported targets DocumentSystem::Platform::*.
# They are found under DS_PLATFORM_ROOT or on the search paths, with the declarations in
# platform/; nothing of the stand-in is built.
include(${CMAKE_CURRENT_LIST_DIR}/DocumentSystemPlatform.cmake)
# DS_PLATFORM_ROOT first when it is given, then the usual search paths
# (CMAKE_PREFIX_PATH, the system's folders), as the installed package does.
if(DS_PLATFORM_ROOT AND NOT IS_DIRECTORY "${DS_PLATFORM_ROOT}")
    message(FATAL_ERROR "DS_PLATFORM_ROOT=${DS_PLATFORM_ROOT} is not a folder")
endif()
# Its lib/, this build's library folders, and those of an install of the
# stand-in made by a top-level build.
set(_suffixes lib ${CMAKE_INSTALL_LIBDIR} ${DS_STANDIN_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE)
    list(APPEND _suffixes lib/${CMAKE_LIBRARY_ARCHITECTURE} lib/${CMAKE_LIBRARY_ARCHITECTURE}/DocumentSystem/standin)
endif()
list(REMOVE_DUPLICATES _suffixes)
ds_find_platform(DS "${DS_PLATFORM_ROOT}" ${_suffixes})
if(DS_PLATFORM_MISSING)
    string(REPLACE ";" ", " _missing "${DS_PLATFORM_MISSING}")
    if(DS_PLATFORM_ROOT)
        string(REPLACE ";" "/, " _looked "${_suffixes}")
        set(_where "DS_PLATFORM_ROOT=${DS_PLATFORM_ROOT} (its ${_looked}/ and bin/) nor the usual search paths hold")
    else()
        set(_where "the usual search paths (CMAKE_PREFIX_PATH, the system's folders) hold")
    endif()
    message(FATAL_ERROR "DS_PLATFORM=external: ${_where} no ${_missing}; set DS_PLATFORM_ROOT to the "
                        "folder of the platform's libraries (in lib/, DLLs in bin/) or add it to CMAKE_PREFIX_PATH")
endif()
foreach(_name Om Core Base)
    set_target_properties(DocumentSystem::Platform::${_name} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/platform)
endforeach()
# The library's build links the platform by its libraries' own names.
foreach(_name Om Core Base)
    add_library(KELM_${_name} ALIAS DocumentSystem::Platform::${_name})
endforeach()
