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
header=include/DocumentSystem/DocumentSystem.h
exports=abi/${dll##*/}.exports
version=$(awk '/^#define DS_VERSION_(MAJOR|MINOR|PATCH) [0-9]+$/ { part[$2] = $3 }
    END { print part["DS_VERSION_MAJOR"] "." part["DS_VERSION_MINOR"] "." part["DS_VERSION_PATCH"] }' "$src/$header")
major=${version%%.*} minor=${version#*.}
minor=${minor%%.*}
raised=$major.$((minor + 1)).0
released=_ZN6TALVOR4KELM2Ds14libraryVersionEv

rm -rf "$work"
mkdir -p "$work/released/abi" "$work/released/include/DocumentSystem"
cp "$src/$header" "$work/released/$header"
cp "$src/$exports" "$work/released/$exports"
symbols=abi/libDocumentSystem.so.$major.symbols
cp "$src/$symbols" "$work/released/$symbols"
git -C "$work/released" init -q
git -C "$work/released" add .
git -C "$work/released" -c user.name=check -c user.email=check@example.invalid commit -q -m "Release $version"

repo=
fresh() { repo=$work/$1; cp -R "$work/released" "$repo"; }
commit() { git -C "$repo" add . && git -C "$repo" -c user.name=check -c user.email=check@example.invalid commit -q -m "$1"; }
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
bump() { sed -i "s/^#define DS_VERSION_MINOR $minor\$/#define DS_VERSION_MINOR $((minor + 1))/" "$repo/$header"; }
failures=0
# expect NAME DLL VERSION pass|REASON
expect() {
    cp "$2" "$work/${dll##*/}"
    if sh "$here/abi-dll-exports.sh" "$repo" "$work/${dll##*/}" "$objdump" "$3" >"$work/$1.log" 2>&1; then
        outcome=pass
    else
        outcome=fail
    fi
    if [ "$4" = pass ]; then
        [ "$outcome" = pass ] && { echo "ok   $1: passes"; return 0; }
    elif [ "$outcome" = fail ] && grep -qF -- "$4" "$work/$1.log"; then
        echo "ok   $1: fails: $4"
        return 0
    fi
    echo "FAIL $1: expected ${4}; got:" >&2
    cat "$work/$1.log" >&2
    failures=$((failures + 1))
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
