#!/bin/sh
# Fails on a DLL or program in the ZIPs that carries debug information (an unstripped file).
#   stripped.sh PACKAGES_DIR WORK_DIR OBJDUMP
set -eu
packages=$1 work=$2 objdump=$3
fail() { echo "stripped: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
n=0
for zip in "$packages"/*.zip; do
    [ -e "$zip" ] || fail "no ZIP in $packages"
    unzip -q -o "$zip" -d "$work" || fail "unzip could not unpack $zip"
done
for file in $(find "$work" -name '*.dll' -o -name '*.exe'); do
    # objdump on its own: in a pipeline its failure would be grep's.
    sections=$("$objdump" -h "$file") || fail "$objdump could not read $file"
    if printf '%s\n' "$sections" | grep -q '\.debug_'; then
        fail "$(basename "$file") carries debug information ($(wc -c <"$file") bytes): not stripped"
    fi
    n=$((n + 1))
done
echo "stripped: $n DLLs and programs, none with debug information"
