# The application's platform libraries (KELM_Om, KELM_Core, KELM_Base) as
# imported targets, found under DS_PLATFORM_ROOT, with the declarations in
# platform/; nothing of the stand-in is built.
if(NOT IS_DIRECTORY "${DS_PLATFORM_ROOT}")
    message(FATAL_ERROR "DS_PLATFORM=external needs DS_PLATFORM_ROOT, the folder of the platform's libraries")
endif()
foreach(_lib KELM_Om KELM_Core KELM_Base)
    add_library(${_lib} SHARED IMPORTED GLOBAL)
    set_target_properties(${_lib} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/platform)
    if(WIN32)
        # The import library to link, the DLL to run.
        # The root is a folder of this machine, also for a cross build.
        find_file(DS_${_lib}_IMPLIB NAMES ${_lib}.dll.a ${_lib}.lib PATHS ${DS_PLATFORM_ROOT}
                  PATH_SUFFIXES lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
        find_file(DS_${_lib}_DLL ${_lib}.dll PATHS ${DS_PLATFORM_ROOT} PATH_SUFFIXES bin
                  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
        set_target_properties(${_lib} PROPERTIES
            IMPORTED_IMPLIB ${DS_${_lib}_IMPLIB} IMPORTED_LOCATION ${DS_${_lib}_DLL})
    else()
        find_library(DS_${_lib}_LIBRARY NAMES ${_lib} PATHS ${DS_PLATFORM_ROOT}
                     PATH_SUFFIXES lib ${CMAKE_INSTALL_LIBDIR} NO_DEFAULT_PATH REQUIRED)
        set_target_properties(${_lib} PROPERTIES IMPORTED_LOCATION ${DS_${_lib}_LIBRARY})
    endif()
endforeach()
