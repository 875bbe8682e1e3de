#!/bin/sh
# A Windows parent project adds this one on the stand-in and copies the DLLs its program needs beside it; the program runs under Wine.
#   subproject-wine.sh SOURCE_DIR WORK_DIR TOOLCHAIN_FILE [CMAKE_ARG...]
# tests/subproject (add_subdirectory, DS_PLATFORM=standin) is cross-built
# with TOOLCHAIN_FILE; its program's copy step ($<TARGET_RUNTIME_DLLS>)
# must bring the library's DLL, the stand-in's and the compiler's runtime
# DLLs, so that parent_app.exe runs from the parent's build folder with no
# WINEPATH. The library's files stay in its own binary folder: the parent
# gets no top-level bin/ or lib/, and no ds-platform-check is built.
set -eu
src=$1 work=$2 toolchain=$3
shift 3
fail() { echo "subproject-wine: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
dir=$work/build
cmake -S "$src/tests/subproject" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DPARENT_ADD=add_subdirectory -DPARENT_DS_SOURCE="$src" "$@" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configuring the parent failed"; }
cmake --build "$dir" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "building the parent failed"; }
for folder in bin lib; do
    [ ! -e "$dir/$folder" ] || fail "the library wrote into the parent's top-level $folder/"
done
built=$(find "$dir" -name 'ds-platform-check*' ! -path '*/CMakeFiles/*') || fail "could not search $dir"
[ -z "$built" ] || fail "the parent built ds-platform-check: $built"
beside=$(cd "$dir" && ls ./*.dll) || fail "the copy step put no DLL beside parent_app.exe"
echo "subproject-wine: beside parent_app.exe:"
printf '%s\n' "$beside" | sed 's|^|    |'
(cd "$dir" && env -u WINEPATH "$src/cmake/wine-run.sh" ./parent_app.exe </dev/null) ||
    fail "parent_app.exe failed under Wine with the DLLs its copy step put beside it"
