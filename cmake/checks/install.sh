#!/usr/bin/env bash
# The whole install of a build (every component) into a fresh prefix:
#   install.sh BUILD_DIR PREFIX
# cmake is the one on PATH, as a user's.
set -euo pipefail
build=$1 prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix"
# A plain install carries none of the Debian packages' own files.
debian=$(find "$prefix" -path '*/share/lintian' -o -path '*/share/doc/lib*' -o -path '*/share/doc/ds-*')
if [ -n "$debian" ]; then
    echo "install: a plain install carries Debian's files: ${debian//$'\n'/ }" >&2
    exit 1
fi
count=$(find "$prefix" \( -type f -o -type l \) -printf . | wc -c)
echo "install: $count files in $prefix"
