# The packaging checks as CTest tests (label package): packages, archives, consumers, subprojects, lintian, exported symbols.
# Each check is a script of packaging/checks/ that exits non-zero with a
# one-line reason. The checks that read packages require the fixture
# ds.package (the check package of cmake/checks/, which runs CPack for this
# build), so that one label alone still runs.
enable_testing()
set(_checks ${CMAKE_CURRENT_LIST_DIR}/checks)
set(_packages ${PROJECT_BINARY_DIR}/packages)
set(_work ${PROJECT_BINARY_DIR}/package-checks)

add_test(NAME package.archives COMMAND sh ${_checks}/archive-contents.sh ${_packages})
set_tests_properties(package.archives PROPERTIES FIXTURES_REQUIRED ds.package
                     LABELS "package;package-archives")

# The installed package refuses a compiler of another family (MSVC, clang-cl).
add_test(NAME package.compiler-family
         COMMAND ${CMAKE_COMMAND} -DPACKAGE_DIR=${PROJECT_BINARY_DIR}/checks/install/${CMAKE_INSTALL_LIBDIR}/cmake/DocumentSystem
                 -P ${_checks}/compiler-family.cmake)
set_tests_properties(package.compiler-family PROPERTIES FIXTURES_REQUIRED ds.install
                     LABELS "package;package-consumer")

# A consumer against each production package, without and with a separate
# install of the platform (the stand-in's package plays it).
if(WIN32)
    set(_kinds zip)
else()
    set(_kinds tgz deb)
endif()
foreach(_kind ${_kinds})
    add_test(NAME package.consumer.${_kind}
             COMMAND sh ${_checks}/consumer.sh ${_kind} ${PROJECT_SOURCE_DIR} ${_packages}
                        ${_work}/consumer-${_kind} ${CMAKE_CXX_COMPILER} ${DS_BOOST_INCLUDE_DIR})
    set_tests_properties(package.consumer.${_kind} PROPERTIES FIXTURES_REQUIRED ds.package
                         LABELS "package;package-consumer" TIMEOUT 600)
endforeach()

if(WIN32)
    # Every DLL and program of the ZIPs, the compiler's runtime too, stripped.
    find_program(DS_OBJDUMP NAMES ${DS_MINGW_TRIPLET}-objdump objdump REQUIRED)
    add_test(NAME package.stripped COMMAND sh ${_checks}/stripped.sh ${_packages} ${_work}/stripped ${DS_OBJDUMP})
    set_tests_properties(package.stripped PROPERTIES FIXTURES_REQUIRED ds.package
                         LABELS "package;package-stripped")
else()
    # The same sources built in a folder of another name give the same bytes.
    add_test(NAME package.reproducible
             COMMAND sh ${_checks}/reproducible.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${_packages}
                        ${_work}/reproducible -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
                        -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
                        -DDS_WERROR=${DS_WERROR} -DDS_BUILD_TESTS=OFF -DDS_BUILD_CHECKS=OFF)
    set_tests_properties(package.reproducible PROPERTIES FIXTURES_REQUIRED ds.package
                         LABELS "package;package-reproducible" TIMEOUT 600 RUN_SERIAL ON)
endif()

if(NOT WIN32)
    # The manual pages name every option --help shows.
    foreach(_program dshost ds-platform-check)
        add_test(NAME package.man.${_program}
                 COMMAND sh ${_checks}/man-options.sh ${PROJECT_SOURCE_DIR}/packaging/man/${_program}.1
                            $<TARGET_FILE:${_program}>)
        set_tests_properties(package.man.${_program} PROPERTIES LABELS "package;package-man")
    endforeach()

    # dpkg --remove leaves nothing behind, no package in state rc.
    add_test(NAME package.remove COMMAND sh ${_checks}/remove.sh ${_packages} ${_work}/remove)
    set_tests_properties(package.remove PROPERTIES FIXTURES_REQUIRED ds.package
                         LABELS "package;package-remove")
    # Full RELRO, bind-now, the stack protector and fortified calls.
    add_test(NAME package.hardening
             COMMAND sh ${_checks}/hardening.sh ${DS_DEB_TREE} ${PROJECT_BINARY_DIR}/checks/debs)
    set_tests_properties(package.hardening PROPERTIES FIXTURES_REQUIRED ds.debs
                         LABELS "package;package-hardening")

    add_test(NAME package.lintian COMMAND sh ${_checks}/lintian.sh ${_packages})
    set_tests_properties(package.lintian PROPERTIES FIXTURES_REQUIRED ds.package
                         LABELS "package;package-lintian" TIMEOUT 600)

    # A parent project that adds this one (add_subdirectory, FetchContent).
    add_test(NAME package.subproject
             COMMAND sh ${_checks}/subproject.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}
                        ${_work}/subproject ${CMAKE_CXX_COMPILER})
    set_tests_properties(package.subproject PROPERTIES LABELS "package;package-subproject" TIMEOUT 900)

    # The exported symbols against abi/<SONAME>.symbols, the Runtime
    # package's symbols file.
    add_test(NAME abi.symbols
             COMMAND sh ${_checks}/abi-symbols.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:DocumentSystem>
                        ${_ds_deb_Runtime} ${PROJECT_VERSION})
    set_tests_properties(abi.symbols PROPERTIES LABELS "package;abi")
    # The checks of that check: the library with two more functions under
    # the same SONAME (linked from the library's own objects), and doctored
    # histories of its record and the header in scratch repositories.
    add_library(ds-abi-added SHARED $<TARGET_OBJECTS:DocumentSystem>
                ${PROJECT_SOURCE_DIR}/abi/AddedFunctions.cpp)
    target_link_libraries(ds-abi-added PRIVATE DocumentSystem KELM_Om KELM_Core KELM_Base)
    set_target_properties(ds-abi-added PROPERTIES DEFINE_SYMBOL DS_BUILDING_LIBRARY OUTPUT_NAME DocumentSystem
        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/abi-added)
    add_test(NAME abi.symbols.cases
             COMMAND sh ${_checks}/abi-symbols-cases.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:DocumentSystem>
                        $<TARGET_FILE:ds-abi-added> ${_ds_deb_Runtime} ${_work}/abi-symbols-cases)
    set_tests_properties(abi.symbols.cases PROPERTIES LABELS "package;abi")
else()
    # A Windows parent project adds this one and copies its DLLs beside its program.
    add_test(NAME package.subproject-wine
             COMMAND sh ${_checks}/subproject-wine.sh ${PROJECT_SOURCE_DIR} ${_work}/subproject-wine
                        ${CMAKE_TOOLCHAIN_FILE})
    set_tests_properties(package.subproject-wine PROPERTIES LABELS "package;package-subproject" TIMEOUT 900)

    add_test(NAME abi.win32
             COMMAND sh ${_checks}/abi-dll-exports.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:DocumentSystem>
                        ${DS_OBJDUMP} ${PROJECT_VERSION})
    set_tests_properties(abi.win32 PROPERTIES LABELS "package;abi")
    # The checks of that check, as abi.symbols.cases does them.
    add_library(ds-abi-added SHARED $<TARGET_OBJECTS:DocumentSystem> ${PROJECT_SOURCE_DIR}/abi/AddedFunctions.cpp)
    target_link_libraries(ds-abi-added PRIVATE DocumentSystem KELM_Om KELM_Core KELM_Base)
    set_target_properties(ds-abi-added PROPERTIES DEFINE_SYMBOL DS_BUILDING_LIBRARY PREFIX "" IMPORT_PREFIX ""
        RUNTIME_OUTPUT_NAME DocumentSystem-${PROJECT_VERSION_MAJOR} OUTPUT_NAME DocumentSystem-abi-added
        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/abi-added ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/abi-added)
    add_test(NAME abi.win32.cases
             COMMAND sh ${_checks}/abi-dll-exports-cases.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:DocumentSystem>
                        $<TARGET_FILE:ds-abi-added> ${DS_OBJDUMP} ${_work}/abi-dll-exports-cases)
    set_tests_properties(abi.win32.cases PROPERTIES LABELS "package;abi")
endif()
