# The compiler's runtime DLLs that a Windows DLL needs, as its runtime dependencies resolve, copied or installed beside it.
#   cmake -DLIBRARY=... -DDIRS=... -DOBJDUMP=... [-DDESTINATION=... [-DSTRIP=...]] [-DLIST_FILE=...]
#         -P RuntimeDlls.cmake
# Also included by the install script, with the same variables. DIRS are
# the compiler's library folders; the platform's DLLs (KELM_*, the
# application's) and the system's (not found there) are left out.
# DESTINATION gets each DLL unless it is there already (the copies beside
# the programs of a build); with STRIP, each is stripped there. LIST_FILE
# gets their names, as the CMake code that the installed package includes
# to give a host's $<TARGET_RUNTIME_DLLS> the DLLs beside the library's.
cmake_policy(VERSION 3.25)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${OBJDUMP})
file(GET_RUNTIME_DEPENDENCIES LIBRARIES ${LIBRARY} DIRECTORIES ${DIRS}
     PRE_EXCLUDE_REGEXES "^(api-ms-|ext-ms-)" "^[Kk][Ee][Ll][Mm]_"
     RESOLVED_DEPENDENCIES_VAR _ds_runtime_dlls UNRESOLVED_DEPENDENCIES_VAR _ds_system_dlls)
if(NOT _ds_runtime_dlls)
    message(FATAL_ERROR "no compiler runtime DLL of ${LIBRARY} found in ${DIRS}")
endif()
set(_ds_names "")
foreach(_dll IN LISTS _ds_runtime_dlls)
    get_filename_component(_name ${_dll} NAME)
    list(APPEND _ds_names ${_name})
endforeach()
list(SORT _ds_names)
if(LIST_FILE)
    file(WRITE ${LIST_FILE}
         "# The compiler's runtime DLLs that DocumentSystem's DLL needs, installed beside it.\n"
         "set(_ds_runtime_dll_names \"${_ds_names}\")\n")
endif()
if(NOT DESTINATION)
    return()
endif()
foreach(_dll IN LISTS _ds_runtime_dlls)
    get_filename_component(_name ${_dll} NAME)
    get_filename_component(_from ${_dll} DIRECTORY)
    get_filename_component(_to ${DESTINATION} ABSOLUTE)
    if(NOT _from STREQUAL _to)
        file(INSTALL ${_dll} DESTINATION ${DESTINATION})
    endif()
    if(STRIP)
        execute_process(COMMAND ${STRIP} ${DESTINATION}/${_name} RESULT_VARIABLE _status)
        if(NOT _status EQUAL 0)
            message(FATAL_ERROR "could not strip ${DESTINATION}/${_name}")
        endif()
    endif()
endforeach()
