#!/bin/sh
# A parent project adds this one (add_subdirectory, FetchContent): its install and package hold no stand-in, its CPack is its own.
#   subproject.sh SOURCE_DIR BUILD_DIR WORK_DIR CXX
# BUILD_DIR is a top-level build of this project: its StandIn component,
# installed apart, plays the application's platform for FetchContent.
set -eu
src=$1 build=$2 work=$3 cxx=$4
fail() { echo "subproject ($mode): $*" >&2; exit 1; }
mode=setup
# On its own line: a failed removal must not leave the last run's files to be checked.
rm -rf "$work"
mkdir -p "$work"
platform=$work/platform
cmake --install "$build" --prefix "$platform" --component StandIn >/dev/null ||
    fail "could not install the StandIn component of $build"
kelm_om=$(find "$platform" -name 'libKELM_Om.so' -print -quit) || fail "could not search $platform"
[ -n "$kelm_om" ] || fail "the StandIn component of $build installed no libKELM_Om.so"
platformlib=$(dirname "$kelm_om")

for mode in add_subdirectory FetchContent; do
    dir=$work/$mode-build prefix=$work/$mode-install
    set -- -DPARENT_ADD="$mode" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release
    if [ "$mode" = add_subdirectory ]; then
        set -- "$@" -DPARENT_DS_SOURCE="$src"
    else
        set -- "$@" -DFETCHCONTENT_FULLY_DISCONNECTED=ON -DFETCHCONTENT_SOURCE_DIR_DOCUMENTSYSTEM="$src" \
            -DDS_PLATFORM_ROOT="$platform"
    fi
    cmake -S "$src/tests/subproject" -B "$dir" -G Ninja "$@" >"$work/$mode.log" 2>&1 ||
        { cat "$work/$mode.log"; fail "configuring the parent failed"; }
    if grep -q 'CPack.cmake has already been included' "$work/$mode.log"; then
        fail "the library included CPack before the parent"
    fi
    cmake --build "$dir" >"$work/$mode-build.log" 2>&1 || { cat "$work/$mode-build.log"; fail "building failed"; }
    LD_LIBRARY_PATH="$platformlib" "$dir/parent_app" || fail "parent_app failed"

    # The library's generated files stay in its own binary folder.
    for generated in DocumentSystemConfig.cmake DocumentSystemTargets.cmake DocumentSystem.pc; do
        [ ! -e "$dir/$generated" ] || fail "$generated is in the parent's binary folder"
    done
    # The parent's CPack configuration is its own.
    grep -q 'set(CPACK_PACKAGE_NAME "ParentApp")' "$dir/CPackConfig.cmake" ||
        fail "CPackConfig.cmake does not name ParentApp"
    if grep -iE 'standin|CPACK_DEBIAN|CPACK_ARCHIVE|DocumentSystem' "$dir/CPackConfig.cmake"; then
        fail "the parent's CPackConfig.cmake carries the library's settings (above)"
    fi

    cmake --install "$dir" --prefix "$prefix" >/dev/null || fail "the parent's install failed"
    (cd "$dir" && cpack --config CPackConfig.cmake >"$work/$mode-cpack.log" 2>&1) ||
        { cat "$work/$mode-cpack.log"; fail "the parent's cpack failed"; }
    # Each lister on its own: piped into a filter, its failure would be lost.
    installed=$(cd "$prefix" && find . ! -type d) || fail "could not list the parent's install in $prefix"
    installed=$(printf '%s\n' "$installed" | LC_ALL=C sort)
    set -- "$dir"/packages/ParentApp-*.tar.gz
    if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
        fail "expected one package ParentApp-*.tar.gz in $dir/packages, found: $*"
    fi
    packaged=$(tar -tzf "$1") || fail "tar could not list $1"
    packaged=$(printf '%s\n' "$packaged" | sed '/\/$/d')
    echo "$mode: installed"
    printf '%s\n' "$installed" | sed 's|^|    |'
    echo "$mode: packaged"
    printf '%s\n' "$packaged" | sed 's|^|    |'
    all=$(printf '%s\n%s\n' "$installed" "$packaged")
    if printf '%s\n' "$all" | grep -iE 'kelm|standin|dshost|/platform/'; then
        fail "the parent's install or package carries stand-in files (above)"
    fi
    printf '%s\n' "$all" | grep -q 'bin/parent_app$' || fail "the parent's application is not installed"
    if [ "$mode" = add_subdirectory ]; then
        # DS_INSTALL: the library and its headers, without its CMake package.
        printf '%s\n' "$all" | grep -q 'libDocumentSystem\.so\.1$' || fail "DS_INSTALL=ON installed no library"
    elif printf '%s\n' "$all" | grep -q DocumentSystem; then
        fail "DS_INSTALL is off by default in a subproject, yet the library's files were installed"
    fi
done
echo "subproject: add_subdirectory and FetchContent install and package none of the stand-in"
