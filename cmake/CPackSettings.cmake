# CPack settings of a top-level build: production archives, the stand-in's archive and Debian's library packages.
#
# Archives (a ZIP for the 32-bit Windows build, a .tar.gz for Linux): one
# of the Production group (Runtime and Development) and one of the StandIn
# group, DocumentSystem-StandIn-<version>-<system>. Debian packages: one per
# component, libdocumentsystem<SOVERSION> (the shared library),
# libdocumentsystem-dev and libdocumentsystem-standin.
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

set(CPACK_COMPONENTS_ALL Runtime Development StandIn)
set(CPACK_COMPONENT_RUNTIME_GROUP Production)
set(CPACK_COMPONENT_DEVELOPMENT_GROUP Production)
set(CPACK_COMPONENT_STANDIN_GROUP StandIn)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_COMPONENT_STANDIN_DEPENDS Runtime Development)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "The DocumentSystem shared library")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Headers, CMake package and pkg-config file of DocumentSystem")
set(CPACK_COMPONENT_STANDIN_DESCRIPTION
    "Stand-in platform for tests, with the console host dshost (not for production)")

set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_PRODUCTION_FILE_NAME DocumentSystem-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_ARCHIVE_STANDIN_FILE_NAME DocumentSystem-StandIn-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps must see the platform's libraries, which no Debian package
# holds: the stand-in's build folder, or the external platform's.
if(TARGET KELM_StandIn)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
elseif(DS_KELM_Om_LIBRARY)
    get_filename_component(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${DS_KELM_Om_LIBRARY} DIRECTORY)
endif()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${_ds_deb_Runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The shlibs file of the libraries with a SONAME (the runtime's only).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian-triggers ${PROJECT_BINARY_DIR}/debian/triggers COPYONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${_ds_deb_Development})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libboost-dev (>= 1.74)")
set(CPACK_DEBIAN_STANDIN_PACKAGE_NAME ${_ds_deb_StandIn})
set(CPACK_DEBIAN_STANDIN_PACKAGE_SECTION libdevel)

# Archives group the components, Debian packages keep one per component.
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackGenerator.cmake ${PROJECT_BINARY_DIR}/CPackGenerator.cmake
               COPYONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackGenerator.cmake)
include(CPack)
