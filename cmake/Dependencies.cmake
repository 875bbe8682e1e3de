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
    find_package(Boost 1.81 REQUIRED)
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

# The compiler's library folders, where the runtime DLLs that the
# programs need are found (cmake/RuntimeDlls.cmake copies them beside the
# programs and installs them with the library).
if(CMAKE_CROSSCOMPILING AND WIN32)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-search-dirs OUTPUT_VARIABLE _search
                    RESULT_VARIABLE _status)
    string(REGEX MATCH "libraries: =([^\n]*)" _line "${_search}")
    if(NOT _status EQUAL 0 OR NOT CMAKE_MATCH_1)
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} -print-search-dirs named no library folder")
    endif()
    string(REPLACE ":" ";" _dirs "${CMAKE_MATCH_1}")
    set(DS_RUNTIME_DIRS "")
    foreach(_dir IN LISTS _dirs)
        if(IS_DIRECTORY "${_dir}")
            get_filename_component(_dir "${_dir}" REALPATH)
            list(APPEND DS_RUNTIME_DIRS "${_dir}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES DS_RUNTIME_DIRS)
    find_program(DS_OBJDUMP NAMES ${DS_MINGW_TRIPLET}-objdump objdump REQUIRED)
endif()
