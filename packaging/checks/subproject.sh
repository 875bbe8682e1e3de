#!/bin/sh
# A parent project adds this one (add_subdirectory, FetchContent): its install and package hold what it asked for, no more.
#   subproject.sh SOURCE_DIR BUILD_DIR WORK_DIR CXX
# BUILD_DIR is a top-level build of this project: the libraries of its
# StandIn component, copied into the lib/ of a prefix of their own, play
# the application's platform for FetchContent, found through
# CMAKE_PREFIX_PATH as a parent's other dependencies are. The parent's
# install and package are compared with the exact list of files it asked
# for: its program, and with DS_INSTALL the library, its headers and the
# licence. Its programs run with an empty library path.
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
standin_lib=$(dirname "$kelm_om")
# The application's platform as an installed dependency: its libraries in lib/.
mkdir -p "$work/app-platform/lib"
cp -a "$standin_lib"/libKELM_*.so* "$work/app-platform/lib/"

for mode in add_subdirectory FetchContent; do
    dir=$work/$mode-build prefix=$work/$mode-install
    set -- -DPARENT_ADD="$mode" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release
    if [ "$mode" = add_subdirectory ]; then
        set -- "$@" -DPARENT_DS_SOURCE="$src"
    else
        set -- "$@" -DFETCHCONTENT_FULLY_DISCONNECTED=ON -DFETCHCONTENT_SOURCE_DIR_DOCUMENTSYSTEM="$src" \
            -DCMAKE_PREFIX_PATH="$work/app-platform"
    fi
    cmake -S "$src/tests/subproject" -B "$dir" -G Ninja "$@" >"$work/$mode.log" 2>&1 ||
        { cat "$work/$mode.log"; fail "configuring the parent failed"; }
    if grep -q 'CPack.cmake has already been included' "$work/$mode.log"; then
        fail "the library included CPack before the parent"
    fi
    cmake --build "$dir" >"$work/$mode-build.log" 2>&1 || { cat "$work/$mode-build.log"; fail "building failed"; }
    # The library's files stay in its own binary folder, and it builds no ds-platform-check.
    for folder in bin lib; do
        [ ! -e "$dir/$folder" ] || fail "the library wrote into the parent's top-level $folder/"
    done
    built=$(find "$dir" -name 'ds-platform-check*' ! -path '*/CMakeFiles/*') || fail "could not search $dir"
    [ -z "$built" ] || fail "the parent built ds-platform-check: $built"
    # The build tree's run paths find the library and the platform.
    env -u LD_LIBRARY_PATH "$dir/parent_app" || fail "parent_app failed with no LD_LIBRARY_PATH"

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
    # What the parent asked for, and nothing else.
    expected='./bin/parent_app'
    if [ "$mode" = add_subdirectory ]; then
        # DS_INSTALL: the library, its headers and its licence, without its CMake package.
        expected="$expected
./include/DocumentSystem/DocumentSystem.h
./include/DocumentSystem/DsConfig.h
./include/DocumentSystem/DsExport.h
./lib/libDocumentSystem.so
./lib/libDocumentSystem.so.1
./lib/libDocumentSystem.so.1.0.0
./share/doc/DocumentSystem/LICENSE"
    fi
    printf '%s\n' "$expected" | LC_ALL=C sort >"$work/$mode-expected.txt"
    top=$(basename "$1" .tar.gz)
    printf '%s\n' "$installed" >"$work/$mode-installed.txt"
    printf '%s\n' "$packaged" | sed "s|^$top/|./|" | LC_ALL=C sort >"$work/$mode-packaged.txt"
    for what in installed packaged; do
        # diff on its own line: its status is the verdict.
        if ! diff -u "$work/$mode-expected.txt" "$work/$mode-$what.txt"; then
            fail "the parent's $what files (+) differ from what it asked for (-)"
        fi
    done
done
echo "subproject: add_subdirectory and FetchContent install and package what the parent asks for"
