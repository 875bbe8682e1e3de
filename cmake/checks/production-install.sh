#!/usr/bin/env bash
# A production install (the Runtime and Development components) of a build
# into a fresh prefix must hold no file of the stand-in:
#   production-install.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1 prefix=$2
rm -rf "$prefix"
for component in Runtime Development; do
    cmake --install "$build" --prefix "$prefix" --component "$component"
done
files=$(cd "$prefix" && find . \( -type f -o -type l \) | sort)
printf '%s\n' "$files" | sed 's|^|    |'
stand_in=$(printf '%s\n' "$files" | grep -iE 'kelm|standin|dshost|platform/' || true)
if [ -n "$stand_in" ]; then
    printf 'production-install: a production install of %s carries stand-in files:\n%s\n' "$build" "$stand_in" >&2
    exit 1
fi
echo "production-install: no stand-in file"
