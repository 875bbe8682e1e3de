# The installed CMake package: a host project does
#   find_package(DocumentSystem CONFIG REQUIRED)
# and links DocumentSystem::DocumentSystem (and, for its own tests, the
# stand-in platform DocumentSystem::KELM_StandIn).
include(CMakePackageConfigHelpers)

set(_ds_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/DocumentSystem)
install(EXPORT DocumentSystemTargets NAMESPACE DocumentSystem:: DESTINATION ${_ds_package_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/DocumentSystemConfig.cmake.in
    ${CMAKE_BINARY_DIR}/DocumentSystemConfig.cmake INSTALL_DESTINATION ${_ds_package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/DocumentSystemConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/DocumentSystemConfig.cmake
              ${CMAKE_BINARY_DIR}/DocumentSystemConfigVersion.cmake
        DESTINATION ${_ds_package_dir})

# Windows programs find their DLLs beside them: ship the compiler's runtime
# with the library's DLLs.
if(DS_RUNTIME_DLLS)
    install(FILES ${DS_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
