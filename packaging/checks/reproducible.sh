#!/bin/sh
# The same sources built in a folder of another name make the same packages, byte for byte.
#   reproducible.sh SOURCE_DIR BUILD_DIR PACKAGES_DIR WORK_DIR CMAKE_ARG...
# BUILD_DIR made PACKAGES_DIR; WORK_DIR/other-build, a folder whose name
# differs from BUILD_DIR's in length too, is configured with CMAKE_ARGs
# (BUILD_DIR's settings), built and packaged, and every package compared.
# The timestamps are SOURCE_DATE_EPOCH, by default the time of the last
# commit; the check runs with it unset, as a packager's first try does.
set -eu
source=$1 build=$2 packages=$3 work=$4
shift 4
fail() { echo "reproducible: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
other=$work/other-build
[ "${#other}" != "${#build}" ] || other=$work/other-build-folder
env -u SOURCE_DATE_EPOCH cmake -S "$source" -B "$other" "$@" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "configuring $other failed"; }
cmake --build "$other" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "building $other failed"; }
(cd "$other" && env -u SOURCE_DATE_EPOCH cpack --config CPackConfig.cmake >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack failed in $other"; }
n=0
for package in "$packages"/*.tar.gz "$packages"/*.zip "$packages"/*.deb "$packages"/*.ddeb; do
    [ -e "$package" ] || continue
    name=$(basename "$package")
    [ -f "$other/packages/$name" ] || fail "the build in $other made no $name"
    cmp -s "$package" "$other/packages/$name" ||
        fail "$name differs between the builds in $build and $other"
    n=$((n + 1))
done
[ "$n" -gt 0 ] || fail "no package in $packages"
echo "reproducible: $n packages the same from $build and $other"
