# The compiler's runtime DLLs as imported targets the library links, for a parent project's copy step.
# Where this project is a subproject, its DLLs stay in its own binary
# folder and a parent copies what its programs need beside them with
# $<TARGET_RUNTIME_DLLS>: that names the library's DLL and the platform's,
# and, through these targets, the compiler's runtime DLLs the library's DLL
# needs. Each DLL with its import library, from the compiler's library
# folders (DS_RUNTIME_DIRS); the installed package names them itself
# (DocumentSystemConfig.cmake).
foreach(_ds_pair "libstdc++-6.dll|libstdc++.dll.a" "libgcc_s_dw2-1.dll|libgcc_s.a" "libgcc_s_seh-1.dll|libgcc_s.a"
                 "libwinpthread-1.dll|libwinpthread.dll.a")
    string(REPLACE "|" ";" _ds_pair "${_ds_pair}")
    list(GET _ds_pair 0 _ds_dll)
    list(GET _ds_pair 1 _ds_implib)
    find_file(DS_RUNTIME_DLL_${_ds_dll} ${_ds_dll} PATHS ${DS_RUNTIME_DIRS} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    find_file(DS_RUNTIME_IMPLIB_${_ds_dll} ${_ds_implib} PATHS ${DS_RUNTIME_DIRS}
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    mark_as_advanced(DS_RUNTIME_DLL_${_ds_dll} DS_RUNTIME_IMPLIB_${_ds_dll})
    if(NOT DS_RUNTIME_DLL_${_ds_dll} OR NOT DS_RUNTIME_IMPLIB_${_ds_dll})
        continue()
    endif()
    string(REGEX REPLACE "\\.dll$" "" _ds_target "DocumentSystem::CompilerRuntime::${_ds_dll}")
    add_library(${_ds_target} SHARED IMPORTED GLOBAL)
    set_target_properties(${_ds_target} PROPERTIES IMPORTED_LOCATION ${DS_RUNTIME_DLL_${_ds_dll}}
                                                   IMPORTED_IMPLIB ${DS_RUNTIME_IMPLIB_${_ds_dll}})
    target_link_libraries(DocumentSystem PRIVATE ${_ds_target})
endforeach()
