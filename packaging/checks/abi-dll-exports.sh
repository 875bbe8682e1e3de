#!/bin/sh
# Compares the Win32 DLL's export list (objdump -p) with its baseline in abi/.
#   abi-dll-exports.sh DLL BASELINE OBJDUMP [--update]
# Any difference fails until the same commit updates the baseline
# (--update); a removed export is an incompatible change, which also
# needs a new SOVERSION.
set -eu
dll=$1 baseline=$2 objdump=$3 update=${4:-}
fail() { echo "abi (dll): $*" >&2; exit 1; }
current=$(mktemp)
trap 'rm -f "$current"' EXIT
# objdump on its own: in a pipeline its failure would be sort's success.
headers=$("$objdump" -p "$dll") || fail "$objdump could not read $dll"
# The name pointer table: lines "[ordinal] name" after its heading.
printf '%s\n' "$headers" | awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
    on && /^[[:space:]]*\[ *[0-9]+\]/ { print $NF; next } on { on = 0 }' | LC_ALL=C sort >"$current"
[ -s "$current" ] || fail "$dll exports nothing (or its export table could not be read)"
count=$(wc -l <"$current")
if [ "$update" = --update ]; then
    cp "$current" "$baseline"
    echo "abi (dll): recorded $baseline ($count exports)"
    exit 0
fi
[ -f "$baseline" ] || fail "no baseline $baseline: record it with --update"
# comm fails on an unsorted baseline (one edited by hand): that is a failure too.
removed=$(LC_ALL=C comm -23 "$baseline" "$current") || fail "comm could not compare $baseline (is it sorted?)"
added=$(LC_ALL=C comm -13 "$baseline" "$current") || fail "comm could not compare $baseline (is it sorted?)"
# One line each: the names joined by spaces.
removed=$(printf '%s\n' "$removed" | paste -s -d ' ' -)
added=$(printf '%s\n' "$added" | paste -s -d ' ' -)
[ -z "$removed" ] || fail "exports removed (incompatible: raise SOVERSION, update $baseline): $removed"
[ -z "$added" ] || fail "exports added: update $baseline in the same commit (--update): $added"
echo "abi (dll): $count exports match $baseline"
