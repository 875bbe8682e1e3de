# The installed CMake package, a build-tree export, the pkg-config files and the CPack packages.
# A host project does
#   find_package(DocumentSystem CONFIG REQUIRED)                    # the library, on its platform
#   find_package(DocumentSystem CONFIG REQUIRED COMPONENTS StandIn) # the library, on the stand-in
# and links DocumentSystem::DocumentSystem (and, for its own tests,
# DocumentSystem::KELM_StandIn). Install components: Runtime (the shared
# library), Development (headers, import library, CMake and pkg-config
# files), StandIn (the stand-in platform, its headers and dshost). Every
# generated file goes to this project's own binary folder, also when a host
# adds it as a subproject.
include(CMakePackageConfigHelpers)

set(_ds_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/DocumentSystem)
get_target_property(DS_SOVERSION DocumentSystem SOVERSION)

# The package's export names the platform's targets, so it needs them in an
# export of their own: a host that adds this project on the stand-in
# installs the library and its headers without the CMake package.
if(DS_INSTALL AND (PROJECT_IS_TOP_LEVEL OR NOT TARGET KELM_StandIn))
    install(EXPORT DocumentSystemTargets NAMESPACE DocumentSystem:: DESTINATION ${_ds_package_dir}
            COMPONENT Development)
    # Where the installed package looks for the platform in
    # DocumentSystem_PLATFORM_ROOT: an install of the application's
    # platform, or of the stand-in.
    set(DS_PLATFORM_SUFFIXES lib ${CMAKE_INSTALL_LIBDIR} ${DS_STANDIN_LIBDIR})
    configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/DocumentSystemConfig.cmake.in
        ${PROJECT_BINARY_DIR}/DocumentSystemConfig.cmake INSTALL_DESTINATION ${_ds_package_dir})
    write_basic_package_version_file(${PROJECT_BINARY_DIR}/DocumentSystemConfigVersion.cmake
        VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/DocumentSystemPlatform.cmake
                   ${PROJECT_BINARY_DIR}/DocumentSystemPlatform.cmake COPYONLY)
    install(FILES ${PROJECT_BINARY_DIR}/DocumentSystemConfig.cmake
                  ${PROJECT_BINARY_DIR}/DocumentSystemConfigVersion.cmake
                  ${PROJECT_BINARY_DIR}/DocumentSystemPlatform.cmake
            DESTINATION ${_ds_package_dir} COMPONENT Development)

    # The same names from the build tree, for find_package(DocumentSystem)
    # pointed at a build folder.
    export(EXPORT DocumentSystemTargets NAMESPACE DocumentSystem::
           FILE ${PROJECT_BINARY_DIR}/DocumentSystemTargets.cmake)
    if(TARGET KELM_StandIn)
        install(EXPORT DocumentSystemStandInTargets NAMESPACE DocumentSystem::
                DESTINATION ${_ds_package_dir} COMPONENT StandIn)
        export(EXPORT DocumentSystemStandInTargets NAMESPACE DocumentSystem::
               FILE ${PROJECT_BINARY_DIR}/DocumentSystemStandInTargets.cmake)
    endif()

    # pkg-config for hosts that do not use CMake (Linux). DocumentSystem
    # requires the module DocumentSystemPlatform, which the application's
    # platform provides; the stand-in's own is in a folder of its own, so
    # that it is used only when PKG_CONFIG_PATH asks for it.
    if(NOT WIN32)
        set(_ds_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
        # The prefix: the Debian packages' own (/usr), so that pkg-config's
        # paths are plain; elsewhere relative to the file, as an archive
        # unpacks anywhere.
        file(RELATIVE_PATH DS_PC_PREFIX /${_ds_pc_dir} /)
        string(REGEX REPLACE "/$" "" DS_PC_PREFIX "\${pcfiledir}/${DS_PC_PREFIX}")
        if(DS_DEBIAN_LAYOUT)
            set(DS_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
        endif()
        configure_file(${CMAKE_CURRENT_LIST_DIR}/DocumentSystem.pc.in
                       ${PROJECT_BINARY_DIR}/DocumentSystem.pc @ONLY)
        install(FILES ${PROJECT_BINARY_DIR}/DocumentSystem.pc DESTINATION ${_ds_pc_dir}
                COMPONENT Development)
        if(TARGET KELM_StandIn)
            set(_ds_pc_dir ${DS_STANDIN_LIBDIR}/pkgconfig)
            file(RELATIVE_PATH DS_PC_PREFIX /${_ds_pc_dir} /)
            string(REGEX REPLACE "/$" "" DS_PC_PREFIX "\${pcfiledir}/${DS_PC_PREFIX}")
            if(DS_DEBIAN_LAYOUT)
                set(DS_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
            endif()
            configure_file(${CMAKE_CURRENT_LIST_DIR}/DocumentSystemPlatform.pc.in
                           ${PROJECT_BINARY_DIR}/standin/DocumentSystemPlatform.pc @ONLY)
            install(FILES ${PROJECT_BINARY_DIR}/standin/DocumentSystemPlatform.pc
                    DESTINATION ${_ds_pc_dir} COMPONENT StandIn)
        endif()
    endif()
endif()

# The Debian package of each component, by the names Debian gives a
# library's packages: the runtime after its SONAME.
set(_ds_deb_Runtime libdocumentsystem${DS_SOVERSION})
set(_ds_deb_Development libdocumentsystem-dev)
set(_ds_deb_StandIn libdocumentsystem-standin)
set(_ds_deb_PlatformCheck ds-platform-check)
set(_ds_deb_Docs libdocumentsystem-doc)

# The time of the packages and of their changelogs: SOURCE_DATE_EPOCH when
# set, else the time of the sources' last commit, so that the same sources
# make the same packages.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(DS_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE DS_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _git ERROR_QUIET)
    if(NOT _git EQUAL 0 OR NOT DS_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
        string(TIMESTAMP DS_SOURCE_DATE_EPOCH "%s" UTC)
    endif()
endif()
set(_ds_epoch_saved "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${DS_SOURCE_DATE_EPOCH})
string(TIMESTAMP DS_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${_ds_epoch_saved}")
if(_ds_epoch_saved STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
endif()

# The Debian revision of the packages: their version is PROJECT_VERSION-DS_DEB_REVISION.
set(DS_DEB_REVISION 1)
set(DS_DEB_VERSION ${PROJECT_VERSION}-${DS_DEB_REVISION})

if(DS_INSTALL)
    # The licence in every package. A host that adds this project installs
    # the library, its headers and the licence, in a folder of the
    # library's name: the host's packages are its own, with none of this
    # project's Debian files.
    if(NOT PROJECT_IS_TOP_LEVEL)
        install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/DocumentSystem
                COMPONENT Runtime)
        set(_ds_doc_components "")
    else()
        set(_ds_doc_components Runtime Development PlatformCheck)
        if(TARGET KELM_StandIn)
            list(APPEND _ds_doc_components StandIn)
        endif()
        if(TARGET docs)
            list(APPEND _ds_doc_components Docs)
        endif()
    endif()
    foreach(_component IN LISTS _ds_doc_components)
        if(NOT DS_DEBIAN_LAYOUT)
            # Development, PlatformCheck and Docs share the Runtime's archive, and its licence.
            set(_doc_Runtime DocumentSystem)
            set(_doc_StandIn DocumentSystem-StandIn)
            if(DEFINED _doc_${_component})
                install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
                        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_doc_${_component}}
                        COMPONENT ${_component})
            endif()
        else()
            # Debian's copyright file and changelog of each package (a
            # package with a Debian revision keeps it as changelog.Debian),
            # compressed as Debian's policy asks (gzip -9n).
            set(DS_DEB_PACKAGE ${_ds_deb_${_component}})
            set(_doc ${PROJECT_BINARY_DIR}/debian/${DS_DEB_PACKAGE})
            configure_file(${CMAKE_CURRENT_LIST_DIR}/debian-changelog.in ${_doc}/changelog.Debian @ONLY)
            execute_process(COMMAND gzip -9n -c ${_doc}/changelog.Debian OUTPUT_FILE ${_doc}/changelog.Debian.gz
                            RESULT_VARIABLE _gzip)
            if(NOT _gzip EQUAL 0)
                message(FATAL_ERROR "gzip could not compress ${_doc}/changelog.Debian")
            endif()
            install(FILES ${PROJECT_SOURCE_DIR}/LICENSE RENAME copyright
                    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${DS_DEB_PACKAGE} COMPONENT ${_component})
            install(FILES ${_doc}/changelog.Debian.gz
                    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${DS_DEB_PACKAGE} COMPONENT ${_component})
            # Lintian's overrides of the package (packaging/debian/).
            configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides.in
                           ${_doc}/lintian-overrides @ONLY)
            install(FILES ${_doc}/lintian-overrides RENAME ${DS_DEB_PACKAGE}
                    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT ${_component})
        endif()
    endforeach()

    # The toolchain a host must match, beside the headers' licence; the
    # same text on every architecture (the -dev package is Multi-Arch: same).
    if(PROJECT_IS_TOP_LEVEL)
        if(DS_DEBIAN_LAYOUT)
            set(_ds_toolchain_doc ${_ds_deb_Development})
        else()
            set(_ds_toolchain_doc DocumentSystem)
        endif()
        configure_file(${PROJECT_SOURCE_DIR}/packaging/TOOLCHAIN.in ${PROJECT_BINARY_DIR}/TOOLCHAIN @ONLY)
        install(FILES ${PROJECT_BINARY_DIR}/TOOLCHAIN
                DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_ds_toolchain_doc} COMPONENT Development)
    endif()

    # The programs' manual pages, compressed as Debian's policy asks.
    if(PROJECT_IS_TOP_LEVEL AND NOT WIN32)
        set(_ds_man_dshost StandIn)
        set(_ds_man_ds-platform-check PlatformCheck)
        foreach(_program dshost ds-platform-check)
            if(NOT TARGET ${_program})
                continue()
            endif()
            set(_page ${PROJECT_BINARY_DIR}/man/${_program}.1.gz)
            file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)
            execute_process(COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/man/${_program}.1
                            OUTPUT_FILE ${_page} RESULT_VARIABLE _gzip)
            if(NOT _gzip EQUAL 0)
                message(FATAL_ERROR "gzip could not compress packaging/man/${_program}.1")
            endif()
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                         ${PROJECT_SOURCE_DIR}/packaging/man/${_program}.1)
            install(FILES ${_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${_ds_man_${_program}})
        endforeach()
    endif()

    # Windows programs find their DLLs beside them: ship the compiler's
    # runtime DLLs that the library's DLL needs, as its runtime dependencies
    # resolve beside it or among the compiler's (the platform's DLLs are the
    # application's, the system's are Windows'), stripped like every
    # installed target when the install strips (CPack's packages).
    if(WIN32 AND CMAKE_CROSSCOMPILING)
        install(CODE "
            set(LIBRARY [[$<TARGET_FILE:DocumentSystem>]])
            set(DIRS [[${DS_RUNTIME_DIRS}]])
            set(OBJDUMP [[${DS_OBJDUMP}]])
            set(DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
            set(STRIP \"\")
            if(CMAKE_INSTALL_DO_STRIP)
                set(STRIP [[${CMAKE_STRIP}]])
            endif()
            include([[${PROJECT_SOURCE_DIR}/cmake/RuntimeDlls.cmake]])" COMPONENT Runtime)
        # Their names, for the CMake package (DocumentSystemConfig.cmake).
        if(PROJECT_IS_TOP_LEVEL OR NOT TARGET KELM_StandIn)
            install(CODE "
                set(LIBRARY [[$<TARGET_FILE:DocumentSystem>]])
                set(DIRS [[${DS_RUNTIME_DIRS}]])
                set(OBJDUMP [[${DS_OBJDUMP}]])
                set(DESTINATION \"\")
                set(LIST_FILE \"\${CMAKE_INSTALL_PREFIX}/${_ds_package_dir}/DocumentSystemRuntimeDlls.cmake\")
                include([[${PROJECT_SOURCE_DIR}/cmake/RuntimeDlls.cmake]])" COMPONENT Development)
        endif()
    endif()
endif()

if(DS_PACKAGE)
    include(${CMAKE_CURRENT_LIST_DIR}/CPackSettings.cmake)
endif()
