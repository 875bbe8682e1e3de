# CPack settings of a top-level build: production archives, the stand-in's archive and Debian's library packages.
#
# Archives (a ZIP for the 32-bit Windows build, a .tar.gz for Linux): one
# of the Production group (Runtime, Development and PlatformCheck) and one of the StandIn
# group, DocumentSystem-StandIn-<version>-<system>. Debian packages: one per
# component, libdocumentsystem<SOVERSION> (the shared library),
# libdocumentsystem-dev, libdocumentsystem-standin and ds-platform-check.
set(CPACK_PACKAGE_NAME DocumentSystem)
set(CPACK_PACKAGE_VENDOR "The DocumentSystem developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Document-management layer of a desktop CAD application")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The DocumentSystem developers <documentsystem@example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win32)
else()
    set(CPACK_GENERATOR TGZ DEB)
    set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME})
endif()

set(CPACK_COMPONENTS_ALL Runtime Development PlatformCheck StandIn)
# The API reference, where Doxygen made it (target docs): in the production
# archives, and as the Debian package libdocumentsystem-doc.
if(TARGET docs)
    list(APPEND CPACK_COMPONENTS_ALL Docs)
    set(CPACK_COMPONENT_DOCS_GROUP Production)
endif()
set(CPACK_COMPONENT_RUNTIME_GROUP Production)
set(CPACK_COMPONENT_DEVELOPMENT_GROUP Production)
set(CPACK_COMPONENT_PLATFORMCHECK_GROUP Production)
set(CPACK_COMPONENT_STANDIN_GROUP StandIn)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_COMPONENT_STANDIN_DEPENDS Runtime Development)
# The first line of each is the Debian package's summary, the rest its
# extended description.
string(CONCAT _ds_toolchain
    "Boost's and the C++ runtime's types cross the library's boundary: a host\n"
    "must be built with the same compiler family, C++ runtime and Boost version\n"
    "(${CMAKE_CXX_COMPILER_ID} with libstdc++, Boost ${DS_BOOST_VERSION_TEXT}).")
string(CONCAT CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Document-management layer of a desktop CAD application\n"
    "DocumentSystem keeps the process-wide list of open documents of a CAD\n"
    "application, binds them to the object manager's stored files and counts\n"
    "their holders. This package holds the shared library; it runs on the\n"
    "application's platform libraries (KELM_Om, KELM_Core, KELM_Base).")
string(CONCAT CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Document-management layer of a desktop CAD application (development)\n"
    "The public header, the CMake package and the pkg-config file of\n"
    "DocumentSystem, for the application's modules (its hosts).\n" ${_ds_toolchain})
string(CONCAT CPACK_COMPONENT_PLATFORMCHECK_DESCRIPTION
    "Checks a platform against what DocumentSystem relies on\n"
    "ds-platform-check runs the rules the library relies on from the\n"
    "application's platform libraries (KELM_Om, KELM_Core, KELM_Base) and\n"
    "reports each rule that fails. It runs only where those libraries are\n"
    "installed: no Debian package provides them.")
string(CONCAT CPACK_COMPONENT_STANDIN_DESCRIPTION
    "Stand-in platform of DocumentSystem for tests (not for production)\n"
    "The stand-in implements the application's platform libraries for the\n"
    "tests of a host module, with its control header StandIn.h and the\n"
    "console host dshost.")

string(CONCAT CPACK_COMPONENT_DOCS_DESCRIPTION
    "Document-management layer of a desktop CAD application (API reference)\n"
    "The API reference of DocumentSystem in HTML: its public header\n"
    "DocumentSystem.h, and the stand-in's control header StandIn.h that the\n"
    "tests of a host module call.")

set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_PRODUCTION_FILE_NAME DocumentSystem-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_ARCHIVE_STANDIN_FILE_NAME DocumentSystem-StandIn-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
# The Debian revision: version 1.0.0-1, as a package built for Debian is.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DS_DEB_REVISION})
# A debug-symbols package (<package>-dbgsym, .ddeb) beside each package with
# programs or libraries: their debug information by build ID, in
# /usr/lib/debug/.build-id/, for a debugger or a crash report. The Debian
# packages' tree is built with it (-g); the archives' files are stripped.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebugPackages.cmake)
set(CPACK_DS_SOURCE_DATE_EPOCH ${DS_SOURCE_DATE_EPOCH})
# dpkg-shlibdeps must see the platform's libraries, which no Debian package
# holds: the stand-in's build folder, or the external platform's.
if(TARGET KELM_StandIn)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
elseif(DS_KELM_Om_LIBRARY)
    get_filename_component(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${DS_KELM_Om_LIBRARY} DIRECTORY)
endif()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${_ds_deb_Runtime})
# Multi-Arch: same for the library and its development files, all in the
# multiarch folder (the headers are the same on every architecture). This
# CPack has no setting for the field: it is written after the section's.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "libs\nMulti-Arch: same")
# The Runtime's control files: the symbols file of its SONAME (abi/, checked
# by abi.symbols), the shlibs line of the same SONAME, and Debian's ldconfig
# trigger, which renews the loader's cache when the library comes and goes.
# CPack's own shlibs would also list the stand-in's libraries, which have no
# SONAME. The package has no maintainer scripts: CPack writes a postinst and
# postrm calling ldconfig (a second time) unless the control files name
# their own, so they are named here but never written, and CPack adds only
# files that exist. Without a postrm, apt-get remove leaves nothing behind
# (no state rc).
set(_ds_control ${PROJECT_BINARY_DIR}/debian/control-${_ds_deb_Runtime})
file(MAKE_DIRECTORY ${_ds_control})
configure_file(${PROJECT_SOURCE_DIR}/abi/libDocumentSystem.so.${DS_SOVERSION}.symbols ${_ds_control}/symbols COPYONLY)
file(WRITE ${_ds_control}/shlibs
     "libDocumentSystem ${DS_SOVERSION} ${_ds_deb_Runtime} (>= ${PROJECT_VERSION})\n")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/triggers ${_ds_control}/triggers COPYONLY)
set(_ds_no_scripts ${PROJECT_BINARY_DIR}/debian/no-maintainer-scripts)
file(REMOVE_RECURSE ${_ds_no_scripts})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${_ds_control}/symbols ${_ds_control}/shlibs ${_ds_control}/triggers ${_ds_no_scripts}/postinst
    ${_ds_no_scripts}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${_ds_deb_Development})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION "libdevel\nMulti-Arch: same")
# The Boost the header insists on, not Debian's default one.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libboost${DS_BOOST_VERSION_TEXT}-dev")
set(CPACK_DEBIAN_PLATFORMCHECK_PACKAGE_NAME ${_ds_deb_PlatformCheck})
set(CPACK_DEBIAN_PLATFORMCHECK_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_STANDIN_PACKAGE_NAME ${_ds_deb_StandIn})
set(CPACK_DEBIAN_STANDIN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DOCS_PACKAGE_NAME ${_ds_deb_Docs})
set(CPACK_DEBIAN_DOCS_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_DOCS_PACKAGE_ARCHITECTURE all)

# The Debian packages are installed to /usr from a tree of their own with
# this build's settings (cmake/DebianTree.cmake.in; forced, so that a
# setting changed here reaches a tree configured before): GNUInstallDirs puts
# the libraries in Debian's multiarch folder for that prefix only, and the
# archives keep its choice for this build's prefix.
if(NOT WIN32)
    set(DS_DEB_TREE ${PROJECT_BINARY_DIR}/debian/tree)
    set(_settings "")
    foreach(_var CMAKE_BUILD_TYPE CMAKE_CXX_COMPILER CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS
                 CMAKE_SHARED_LINKER_FLAGS DS_WERROR DS_PLATFORM DS_PLATFORM_ROOT DS_BUILD_HOST)
        string(APPEND _settings "set(${_var} [==[${${_var}}]==] CACHE STRING \"\" FORCE)\n")
    endforeach()
    if(TARGET docs)
        string(APPEND _settings "set(DS_BUILD_DOCS ON CACHE BOOL \"\" FORCE)\n")
    else()
        string(APPEND _settings "set(DS_BUILD_DOCS OFF CACHE BOOL \"\" FORCE)\n")
    endif()
    foreach(_var DS_BUILD_TESTS DS_BUILD_BENCH DS_BUILD_FUZZ DS_BUILD_CHECKS DS_MEMCHECK
                 DS_PACKAGE DS_TEST_ALLOC_HOOK)
        string(APPEND _settings "set(${_var} OFF CACHE BOOL \"\" FORCE)\n")
    endforeach()
    # Debian's documentation files, and the debug information that the
    # debug-symbols packages take; the sources' and the tree's folders are
    # mapped to fixed names, so that they stay out of the files.
    string(APPEND _settings "set(DS_DEBIAN_LAYOUT ON CACHE BOOL \"\" FORCE)\n")
    string(APPEND _settings "set(DS_DEBUG_INFO ON CACHE BOOL \"\" FORCE)\n")
    # Its compiles, for the hardening check (package.hardening).
    string(APPEND _settings "set(CMAKE_EXPORT_COMPILE_COMMANDS ON CACHE BOOL \"\" FORCE)\n")
    string(APPEND _settings "set(CMAKE_INSTALL_PREFIX /usr CACHE PATH \"\" FORCE)\n")
    file(WRITE ${DS_DEB_TREE}-settings.cmake "${_settings}")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/DebianTree.cmake.in ${PROJECT_BINARY_DIR}/debian/tree.cmake @ONLY)
    # Read by CPackGenerator.cmake, for the DEB generator.
    set(CPACK_DS_DEB_TREE ${DS_DEB_TREE})
    set(CPACK_DS_DEB_TREE_SCRIPT ${PROJECT_BINARY_DIR}/debian/tree.cmake)
endif()

# Archives group the components, Debian packages keep one per component.
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackGenerator.cmake ${PROJECT_BINARY_DIR}/CPackGenerator.cmake
               COPYONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackGenerator.cmake)
include(CPack)
