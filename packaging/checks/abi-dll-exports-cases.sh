#!/bin/sh
# Runs abi-dll-exports.sh on doctored histories of the DLL's export baseline and the header: each ABI slip must fail, each sound change pass.
#   abi-dll-exports-cases.sh SOURCE_DIR DLL ADDED_DLL OBJDUMP WORK
# ADDED_DLL is the DLL with two more exported functions
# (abi/AddedFunctions.cpp), under the same name. Each case starts from a
# fresh repository in WORK holding this checkout's header and baseline as
# one commit (the released version).
set -eu
src=$1 dll=$2 added_dll=$3 objdump=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "abi (dll cases): $*" >&2; exit 1; }
exports=abi/${dll##*/}.exports
# shellcheck source=packaging/checks/abi-cases-common.sh
. "$here/abi-cases-common.sh"
symbols=abi/libDocumentSystem.so.$major.symbols

release "$exports" "$symbols"

# record DLL VERSION: records the DLL's exports as the README says, and
# its new functions in the symbols file with VERSION (on Linux,
# abi-symbols.sh --update would).
record() {
    cp "$1" "$work/${dll##*/}"
    sh "$here/abi-dll-exports.sh" "$repo" "$work/${dll##*/}" "$objdump" "$version" --update >/dev/null
    for symbol in _ZN6TALVOR4KELM2Ds13abiCheckAddedEv _ZN6TALVOR4KELM2Ds18abiCheckAddedLaterEv; do
        grep -q "^ $symbol@Base " "$repo/$symbols" || printf ' %s@Base %s\n' "$symbol" "$2" >>"$repo/$symbols"
    done
}
# expect NAME DLL VERSION pass|REASON: abi-dll-exports.sh passes, or fails with REASON in its message.
expect() {
    cp "$2" "$work/${dll##*/}"
    status=0
    sh "$here/abi-dll-exports.sh" "$repo" "$work/${dll##*/}" "$objdump" "$3" >"$work/$1.log" 2>&1 || status=$?
    judge "$1" "$status" "$4"
}

fresh released-as-is
expect released-as-is "$dll" "$version" pass
fresh baseline-lacks-an-export
sed -i "/^$released\$/d" "$repo/$exports"
expect baseline-lacks-an-export "$dll" "$version" "exports added"
fresh baseline-has-an-extra-export
printf '%s\n' _ZN6TALVOR4KELM2Ds1zEv >>"$repo/$exports"
LC_ALL=C sort -o "$repo/$exports" "$repo/$exports"
expect baseline-has-an-extra-export "$dll" "$version" "exports removed"
fresh baseline-unsorted
sed -i '1 h; 1 d; 2 G' "$repo/$exports"
expect baseline-unsorted "$dll" "$version" "is it sorted?"

fresh added-version-kept
record "$added_dll" "$version"
expect added-version-kept-uncommitted "$added_dll" "$version" "raise DS_VERSION_MINOR"
commit "Add two functions"
expect added-version-kept "$added_dll" "$version" "raise DS_VERSION_MINOR"
fresh added-minor-raised
bump
record "$added_dll" "$raised"
expect added-minor-raised-uncommitted "$added_dll" "$raised" pass
commit "Add two functions, version $raised"
expect added-minor-raised "$added_dll" "$raised" pass
# Exported, but left out of the symbols file.
fresh added-not-in-symbols
bump
cp "$added_dll" "$work/${dll##*/}"
sh "$here/abi-dll-exports.sh" "$repo" "$work/${dll##*/}" "$objdump" "$version" --update >/dev/null
expect added-not-in-symbols "$added_dll" "$raised" "lacks (the working tree)"

[ "$failures" -eq 0 ] || fail "$failures cases did not end as expected (logs in $work)"
echo "abi (dll cases): every case ended as expected"
