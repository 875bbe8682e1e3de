#!/usr/bin/env bash
# CPack's packages of a build, made afresh in its folder packages/ (a
# .tar.gz and .deb files for Linux, a ZIP for Windows), and listed:
#   package.sh BUILD_DIR
# cpack is the one on PATH, as a user's.
set -euo pipefail
build=$1 out=$1/packages
rm -rf "$out"
(cd "$build" && cpack --config CPackConfig.cmake -B "$out")
shopt -s nullglob
packages=("$out"/*.tar.gz "$out"/*.zip "$out"/*.deb)
if [ "${#packages[@]}" = 0 ]; then
    echo "package: cpack made no package in $out" >&2
    exit 1
fi
printf 'package: %s\n' "${packages[@]}"
