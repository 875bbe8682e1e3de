# ds_header_shim(VAR PROBE DIR): for a cross build, which must not see the
# host's /usr/include, a folder of the build tree that holds only a link to
# /usr/include/DIR (found by its file PROBE); its path in VAR.
function(ds_header_shim var probe dir)
    find_path(DS_HOST_${dir}_DIR ${probe} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
              NO_DEFAULT_PATH REQUIRED)
    set(_shim ${CMAKE_BINARY_DIR}/${dir}-include)
    file(MAKE_DIRECTORY ${_shim})
    if(NOT EXISTS ${_shim}/${dir})
        file(CREATE_LINK ${DS_HOST_${dir}_DIR}/${dir} ${_shim}/${dir} SYMBOLIC)
    endif()
    set(${var} ${_shim} PARENT_SCOPE)
endfunction()

# Boost headers (Any, Signals2): their folder, DS_BOOST_INCLUDE_DIR.
if(CMAKE_CROSSCOMPILING AND WIN32)
    ds_header_shim(DS_BOOST_INCLUDE_DIR boost/signals2.hpp boost)
else()
    find_package(Boost 1.74 REQUIRED)
    set(DS_BOOST_INCLUDE_DIR ${Boost_INCLUDE_DIRS})
endif()

# The Boost version the public header insists on (DsConfig.h): the one
# whose headers the library is built with.
file(STRINGS ${DS_BOOST_INCLUDE_DIR}/boost/version.hpp _ds_boost_line REGEX "^#define BOOST_VERSION [0-9]+$")
string(REGEX MATCH "[0-9]+$" DS_BOOST_VERSION "${_ds_boost_line}")
if(NOT DS_BOOST_VERSION)
    message(FATAL_ERROR "no BOOST_VERSION in ${DS_BOOST_INCLUDE_DIR}/boost/version.hpp")
endif()
math(EXPR _ds_boost_major "${DS_BOOST_VERSION} / 100000")
math(EXPR _ds_boost_minor "${DS_BOOST_VERSION} / 100 % 1000")
set(DS_BOOST_VERSION_TEXT ${_ds_boost_major}.${_ds_boost_minor})

# The mingw runtime DLLs the programs need, copied next to them.
if(CMAKE_CROSSCOMPILING AND WIN32)
    foreach(_dll libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
                        OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${_path}")
            find_file(_path_${_dll} ${_dll} PATHS /usr/${DS_MINGW_TRIPLET}/lib NO_CMAKE_FIND_ROOT_PATH
                      REQUIRED)
            set(_path ${_path_${_dll}})
        endif()
        file(COPY ${_path} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
        list(APPEND DS_RUNTIME_DLLS ${_path})
    endforeach()
    set(DS_RUNTIME_DLLS ${DS_RUNTIME_DLLS} CACHE INTERNAL "mingw runtime DLLs")
endif()
