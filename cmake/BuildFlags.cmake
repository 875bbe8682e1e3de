# The compiler and linker flags of every target on Linux: hardening, and debug information for the debug-symbols packages.
#
# Hardening, as Debian builds its packages: fortified C library calls
# (_FORTIFY_SOURCE=2, which needs an optimising build, and is left to the
# sanitizers where they run), stack protection of functions with arrays or
# addresses taken (-fstack-protector-strong), and the dynamic sections
# read-only after relocation with every symbol bound at load (full RELRO,
# bind-now). Not for Windows, where mingw's stack protector would add
# libssp's DLL to what a host must ship.
option(DS_DEBUG_INFO "Compile with debug information, the source and build folders mapped to fixed names" OFF)
if(NOT WIN32)
    add_compile_options(-fstack-protector-strong)
    if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
        add_compile_options(-U_FORTIFY_SOURCE
                            "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
    endif()
    add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
if(DS_DEBUG_INFO)
    add_compile_options(-g "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=/usr/src/DocumentSystem"
                        "-ffile-prefix-map=${PROJECT_BINARY_DIR}=/usr/src/DocumentSystem/build")
endif()
