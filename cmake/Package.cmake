# The installed CMake package, a build-tree export, a pkg-config file and
# the CPack packages. A host project does
#   find_package(DocumentSystem CONFIG REQUIRED)                    # the library
#   find_package(DocumentSystem CONFIG REQUIRED COMPONENTS StandIn) # and the stand-in
# and links DocumentSystem::DocumentSystem (and, for its own tests,
# DocumentSystem::KELM_StandIn). Install components: Runtime (the shared
# library), Development (headers, import library, CMake and pkg-config
# files), StandIn (the stand-in platform, its headers and dshost).
include(CMakePackageConfigHelpers)

set(_ds_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/DocumentSystem)
install(EXPORT DocumentSystemTargets NAMESPACE DocumentSystem:: DESTINATION ${_ds_package_dir}
        COMPONENT Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/DocumentSystemConfig.cmake.in
    ${CMAKE_BINARY_DIR}/DocumentSystemConfig.cmake INSTALL_DESTINATION ${_ds_package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/DocumentSystemConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/DocumentSystemConfig.cmake
              ${CMAKE_BINARY_DIR}/DocumentSystemConfigVersion.cmake
        DESTINATION ${_ds_package_dir} COMPONENT Development)

# The same names from the build tree, for add_subdirectory, FetchContent
# and find_package(DocumentSystem) pointed at a build folder.
export(EXPORT DocumentSystemTargets NAMESPACE DocumentSystem::
       FILE ${CMAKE_BINARY_DIR}/DocumentSystemTargets.cmake)
if(TARGET KELM_StandIn)
    install(EXPORT DocumentSystemStandInTargets NAMESPACE DocumentSystem::
            DESTINATION ${_ds_package_dir} COMPONENT StandIn)
    export(EXPORT DocumentSystemStandInTargets NAMESPACE DocumentSystem::
           FILE ${CMAKE_BINARY_DIR}/DocumentSystemStandInTargets.cmake)
endif()

# pkg-config for hosts that do not use CMake (Linux).
if(NOT WIN32)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/DocumentSystem.pc.in
                   ${CMAKE_BINARY_DIR}/DocumentSystem.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/DocumentSystem.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
endif()

# Windows programs find their DLLs beside them: ship the compiler's runtime
# with the library's DLL.
if(DS_RUNTIME_DLLS)
    install(FILES ${DS_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
endif()

# Packages: a ZIP for the 32-bit Windows build, a .tar.gz and a Debian
# package for Linux; each holds the three components, the stand-in as its
# own (a separate .deb), so that a production install can leave it out.
set(CPACK_PACKAGE_NAME DocumentSystem)
set(CPACK_PACKAGE_VENDOR "DocumentSystem developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Document-management layer of a desktop CAD application")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "documentsystem@localhost")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_COMPONENTS_ALL Runtime Development StandIn)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_COMPONENT_STANDIN_DEPENDS Development)
set(CPACK_COMPONENT_STANDIN_DESCRIPTION "Stand-in platform for tests; never install it beside the real platform")
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win32)
else()
    set(CPACK_GENERATOR TGZ DEB)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libboost-dev (>= 1.74)")
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
endif()
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)  # one archive with the three components' folders merged
include(CPack)
