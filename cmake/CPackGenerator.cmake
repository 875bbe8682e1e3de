# Read by CPack for each generator: archives hold a group each in a folder of their name, Debian packages a component each.
# Every package is the same for the same sources: its timestamps are
# SOURCE_DATE_EPOCH, by default the time of the sources' last commit.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_DS_SOURCE_DATE_EPOCH)
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_DS_SOURCE_DATE_EPOCH})
endif()
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_GROUPING IGNORE)
    # Each package's summary is the first line of its component's description.
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")
    # Installed from the tree configured for /usr (CPackSettings.cmake).
    set(CPACK_INSTALL_SCRIPTS "${CPACK_DS_DEB_TREE_SCRIPT}")
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_DS_DEB_TREE};DocumentSystem;ALL;/")
    # Unstripped: CPack moves the debug information into the -dbgsym
    # packages and strips the files itself.
    set(CPACK_STRIP_FILES OFF)
else()
    set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
