# Finds the application's platform libraries as imported targets, for the library's build and its installed package.
#
# ds_find_platform(PREFIX ROOT SUFFIX...)
#   Defines DocumentSystem::Platform::Om, ::Core and ::Base (KELM_Om,
#   KELM_Core, KELM_Base), looked for in ROOT (in its folders SUFFIX and,
#   for DLLs, bin/) first and then on the usual search paths; their paths are cached
#   as PREFIX_KELM_<name>_LIBRARY (and _DLL on Windows). Sets
#   PREFIX_PLATFORM_MISSING to the files not found and defines no target
#   unless all are found. The root the paths were found with is cached too
#   (PREFIX_PLATFORM_ROOT_USED): when a reconfigure gives another, the paths
#   are looked for again. The root of the targets defined is the global
#   property DocumentSystem_PLATFORM_ROOT_FOUND.
function(ds_find_platform prefix root)
    set(_missing "")
    if(root)
        get_filename_component(root "${root}" ABSOLUTE)
    endif()
    set(_used ${prefix}_PLATFORM_ROOT_USED)
    if(DEFINED CACHE{${_used}} AND NOT "$CACHE{${_used}}" STREQUAL "${root}")
        foreach(_name Om Core Base)
            unset(${prefix}_KELM_${_name}_LIBRARY CACHE)
            unset(${prefix}_KELM_${_name}_DLL CACHE)
        endforeach()
    endif()
    set(${_used} "${root}" CACHE INTERNAL "The platform root the cached KELM_* paths were found with")
    foreach(_name Om Core Base)
        set(_lib KELM_${_name})
        set(_var ${prefix}_${_lib}_LIBRARY)
        # ROOT is a folder of this machine, also for a cross build.
        if(root)
            find_library(${_var} NAMES ${_lib} PATHS ${root} PATH_SUFFIXES ${ARGN}
                         NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
        endif()
        find_library(${_var} NAMES ${_lib})
        if(NOT ${_var})
            list(APPEND _missing ${_lib})
            continue()
        endif()
        if(WIN32)
            # The import library links; the DLL beside the programs runs.
            get_filename_component(_libdir ${${_var}} DIRECTORY)
            find_file(${prefix}_${_lib}_DLL ${_lib}.dll PATHS ${root} ${_libdir}/.. PATH_SUFFIXES bin
                      NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
            if(NOT ${prefix}_${_lib}_DLL)
                list(APPEND _missing ${_lib}.dll)
            endif()
        endif()
    endforeach()
    set(${prefix}_PLATFORM_MISSING ${_missing} PARENT_SCOPE)
    if(_missing)
        return()
    endif()
    foreach(_name Om Core Base)
        set(_lib KELM_${_name})
        set(_target DocumentSystem::Platform::${_name})
        if(TARGET ${_target})
            continue()
        endif()
        add_library(${_target} SHARED IMPORTED GLOBAL)
        set_property(GLOBAL PROPERTY DocumentSystem_PLATFORM_ROOT_FOUND "${root}")
        if(WIN32)
            set_target_properties(${_target} PROPERTIES IMPORTED_IMPLIB ${${prefix}_${_lib}_LIBRARY}
                                                        IMPORTED_LOCATION ${${prefix}_${_lib}_DLL})
        else()
            set_target_properties(${_target} PROPERTIES IMPORTED_LOCATION ${${prefix}_${_lib}_LIBRARY})
        endif()
    endforeach()
endfunction()
