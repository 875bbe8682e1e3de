# Read by CPack for each generator: archives hold a group each in a folder of their name, Debian packages a component each.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_GROUPING IGNORE)
else()
    set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
