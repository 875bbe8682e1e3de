# The installed CMake package refuses a compiler of another family, with the reason, before it defines anything.
#   cmake -DPACKAGE_DIR=<prefix>/lib/cmake/DocumentSystem -P compiler-family.cmake
# Each case poses as a project whose C++ compiler is that one (the
# variables CMake's compiler detection sets).
cmake_policy(VERSION 3.25)
foreach(_case "MSVC;" "Clang;MSVC")
    list(GET _case 0 CMAKE_CXX_COMPILER_ID)
    list(GET _case 1 CMAKE_CXX_COMPILER_FRONTEND_VARIANT)
    set(DocumentSystem_FOUND "")
    set(DocumentSystem_NOT_FOUND_MESSAGE "")
    find_package(DocumentSystem CONFIG QUIET PATHS ${PACKAGE_DIR} NO_DEFAULT_PATH)
    if(DocumentSystem_FOUND OR TARGET DocumentSystem::DocumentSystem)
        message(FATAL_ERROR "compiler-family: the package accepted ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_FRONTEND_VARIANT}")
    endif()
    if(NOT DocumentSystem_NOT_FOUND_MESSAGE MATCHES "another compiler family")
        message(FATAL_ERROR "compiler-family: ${CMAKE_CXX_COMPILER_ID} refused without the reason: "
                            "${DocumentSystem_NOT_FOUND_MESSAGE}")
    endif()
    message(STATUS "compiler-family: refused: ${DocumentSystem_NOT_FOUND_MESSAGE}")
endforeach()
