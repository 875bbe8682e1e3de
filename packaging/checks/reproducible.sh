#!/bin/sh
# Makes the packages of a build a second time and compares them byte for byte with the first.
#   reproducible.sh BUILD_DIR PACKAGES_DIR WORK_DIR
# The same sources make the same packages: their timestamps are
# SOURCE_DATE_EPOCH, by default the time of the last commit. The check
# runs with SOURCE_DATE_EPOCH unset, as a packager's first try does.
set -eu
build=$1 packages=$2 work=$3
fail() { echo "reproducible: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
# A second later, so that a package stamped with the time of its making differs.
sleep 1
(cd "$build" && env -u SOURCE_DATE_EPOCH cpack --config CPackConfig.cmake -B "$work" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
n=0
for package in "$packages"/*.tar.gz "$packages"/*.zip "$packages"/*.deb; do
    [ -e "$package" ] || continue
    name=$(basename "$package")
    [ -f "$work/$name" ] || fail "the second run made no $name"
    cmp -s "$package" "$work/$name" || fail "$name differs between two runs of cpack on the same build"
    n=$((n + 1))
done
[ "$n" -gt 0 ] || fail "no package in $packages"
echo "reproducible: $n packages the same twice"
