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
# find on its own: in a pipeline its failure would be the loop's success.
files=$(find "$work" -name '*.dll' -o -name '*.exe') || fail "could not search $work"
while IFS= read -r file; do
    [ -n "$file" ] || continue
    # objdump on its own: in a pipeline its failure would be grep's.
    sections=$("$objdump" -h "$file") || fail "$objdump could not read $file"
    if printf '%s\n' "$sections" | grep -q '\.debug_'; then
        size=$(wc -c <"$file")
        fail "$(basename "$file") carries debug information ($size bytes): not stripped"
    fi
    n=$((n + 1))
done <<FILES
$files
FILES
[ "$n" -gt 0 ] || fail "no DLL or program in the ZIPs of $packages"
echo "stripped: $n DLLs and programs, none with debug information"
