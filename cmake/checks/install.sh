#!/usr/bin/env bash
# The whole install of a build (every component) into a fresh prefix:
#   install.sh BUILD_DIR PREFIX
# cmake is the one on PATH, as a user's.
set -euo pipefail
build=$1 prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix"
count=$(find "$prefix" \( -type f -o -type l \) -printf . | wc -c)
echo "install: $count files in $prefix"
