# Compares this build's layout with a doctored copy of the committed record, for the checks of abi.layout.
#   cmake <CompareLayout.cmake's arguments> -DCHANGE=... -DOUT=... -P DoctoredRecord.cmake
# CHANGE is one of
#   line-changed    one slot's entry names another function
#   line-missing    the last enumerator left out
#   line-added      a line the build does not write
#   lines-swapped   two enumerators in each other's place, values kept
# The copy goes to OUT; CompareLayout.cmake, run on it, must fail.
cmake_policy(VERSION 3.25)
file(READ ${RECORD} _text)
set(_doctor "DoctoredRecord: ${CHANGE}: the record")
include(${CMAKE_CURRENT_LIST_DIR}/ReplaceOnce.cmake)
if(CHANGE STREQUAL "line-changed")
    replace("vtable Database slot 2 Database::~Database\n" "vtable Database slot 2 Database::object\n")
elseif(CHANGE STREQUAL "line-missing")
    replace("enum Document::UpdateFlags UpdateRelease 8\n" "")
elseif(CHANGE STREQUAL "line-added")
    string(APPEND _text "enum Document::UpdateFlags UpdateAll 15\n")
elseif(CHANGE STREQUAL "lines-swapped")
    replace("enum Variable::Name Name3 3\nenum Variable::Name Name4 4\n"
            "enum Variable::Name Name4 4\nenum Variable::Name Name3 3\n")
else()
    message(FATAL_ERROR "DoctoredRecord: no change ${CHANGE}")
endif()
file(WRITE ${OUT} "${_text}")
set(RECORD ${OUT})
set(CHECK_ONLY 1)
include(${CMAKE_CURRENT_LIST_DIR}/CompareLayout.cmake)
