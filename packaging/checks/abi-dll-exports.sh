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
# The name pointer table: lines "[ordinal] name" after its heading.
"$objdump" -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
    on && /^[[:space:]]*\[ *[0-9]+\]/ { print $NF; next } on { on = 0 }' | LC_ALL=C sort >"$current" ||
    fail "$objdump could not read $dll"
[ -s "$current" ] || fail "$dll exports nothing (or its export table could not be read)"
if [ "$update" = --update ]; then
    cp "$current" "$baseline"
    echo "abi (dll): recorded $baseline ($(wc -l <"$baseline") exports)"
    exit 0
fi
[ -f "$baseline" ] || fail "no baseline $baseline: record it with --update"
removed=$(LC_ALL=C comm -23 "$baseline" "$current")
added=$(LC_ALL=C comm -13 "$baseline" "$current")
[ -z "$removed" ] || fail "exports removed (incompatible: raise SOVERSION, update $baseline): $(echo $removed)"
[ -z "$added" ] || fail "exports added: update $baseline in the same commit (--update): $(echo $added)"
echo "abi (dll): $(wc -l <"$current") exports match $baseline"
