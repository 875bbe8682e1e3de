#!/bin/sh
# Makes a build's CPack packages afresh in a folder: make-packages.sh BUILD_DIR PACKAGES_DIR CPACK.
set -eu
build=$1 packages=$2 cpack=$3
rm -rf "$packages"
log=$build/cpack.log
if ! (cd "$build" && "$cpack" --config CPackConfig.cmake -B "$packages") >"$log" 2>&1; then
    cat "$log"
    echo "make-packages: cpack failed in $build (log: $log)" >&2
    exit 1
fi
made=$(find "$packages" -maxdepth 1 -type f \( -name '*.tar.gz' -o -name '*.zip' -o -name '*.deb' \) | sort)
if [ -z "$made" ]; then
    echo "make-packages: cpack made no package in $packages" >&2
    exit 1
fi
printf '%s\n' "$made"
