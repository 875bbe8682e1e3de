#!/bin/sh
# Runs abi-symbols.sh on doctored histories of the symbols file and the header: each ABI slip must fail, each sound change pass.
#   abi-symbols-cases.sh SOURCE_DIR LIBRARY ADDED_LIBRARY PACKAGE WORK
# ADDED_LIBRARY is the library with two more exported functions
# (abi/AddedFunctions.cpp), under the same SONAME. Each case starts from
# a fresh repository in WORK holding this checkout's header and symbols
# file as one commit (the released version), then changes them as a
# developer would and expects abi-symbols.sh to pass, or to fail with a
# given reason.
set -eu
src=$1 lib=$2 added_lib=$3 package=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "abi (symbols cases): $*" >&2; exit 1; }
soname=$(objdump -p "$lib" | awk '$1 == "SONAME" { print $2 }') || fail "objdump could not read $lib"
symbols=abi/$soname.symbols
# shellcheck source=packaging/checks/abi-cases-common.sh
. "$here/abi-cases-common.sh"
added=_ZN6TALVOR4KELM2Ds13abiCheckAddedEv
later=_ZN6TALVOR4KELM2Ds18abiCheckAddedLaterEv

release "$symbols"

# record LIBRARY VERSION: records the library's symbols as the README says.
record() { sh "$here/abi-symbols.sh" "$repo" "$1" "$package" "$2" --update >/dev/null; }
# drop SYMBOL: the symbol's line left out of the file.
drop() { sed -i "/^ $1@Base /d" "$repo/$symbols"; }
# expect NAME LIBRARY VERSION pass|REASON: abi-symbols.sh passes, or fails with REASON in its message.
expect() {
    status=0
    sh "$here/abi-symbols.sh" "$repo" "$2" "$package" "$3" >"$work/$1.log" 2>&1 || status=$?
    judge "$1" "$status" "$4"
}

fresh released-as-is
expect released-as-is "$lib" "$version" pass

# Doctored records of the released library.
fresh record-lacks-a-symbol
drop "$released"
expect record-lacks-a-symbol "$lib" "$version" "symbols added"
fresh record-has-an-extra-symbol
printf ' %s@Base %s\n' "$added" "$version" >>"$repo/$symbols"
expect record-has-an-extra-symbol "$lib" "$version" "symbols removed"
fresh record-version-changed
sed -i "s/^ \($released@Base\) .*/ \1 0.9.0/" "$repo/$symbols"
expect record-version-changed "$lib" "$version" "is recorded with 0.9.0"
fresh record-version-of-a-patch
sed -i "s/^ \($released@Base\) .*/ \1 $major.$minor.1/" "$repo/$symbols"
expect record-version-of-a-patch "$lib" "$version" "is recorded with $major.$minor.1"
fresh record-of-another-package
sed -i "1 s/ $package / ${package}x /" "$repo/$symbols"
expect record-of-another-package "$lib" "$version" "does not start with the line"
fresh record-without-development-package
sed -i '/^\* Build-Depends-Package: /d' "$repo/$symbols"
expect record-without-development-package "$lib" "$version" "lacks the line"
# A record that starts its history wrong: the only commit, so no version
# before it or committed record to compare with.
fresh first-record-of-a-patch
sed -i "s/^#define DS_VERSION_PATCH .*/#define DS_VERSION_PATCH 1/" "$repo/$header"
sed -i "2,\$ s/@Base .*/@Base $major.$minor.1/" "$repo/$symbols"
rm -rf "$repo/.git" && git -C "$repo" init -q && commit "Release $major.$minor.1"
expect first-record-of-a-patch "$lib" "$major.$minor.1" "a symbol is added by a version $major.N.0"
fresh first-record-newer-than-library
sed -i "s/^ \($released@Base\) .*/ \1 $raised/" "$repo/$symbols"
rm -rf "$repo/.git" && git -C "$repo" init -q && commit "Release $version"
expect first-record-newer-than-library "$lib" "$version" "newer than this library's $version"

# A function added and recorded as before, the version kept: a library of
# this version may lack it.
fresh added-version-kept
record "$added_lib" "$version"
expect added-version-kept-uncommitted "$added_lib" "$version" "raise DS_VERSION_MINOR"
commit "Add two functions"
expect added-version-kept "$added_lib" "$version" "raise DS_VERSION_MINOR"

# The same with the minor version raised: passes, before and after the commit.
fresh added-minor-raised
bump
record "$added_lib" "$raised"
expect added-minor-raised-uncommitted "$added_lib" "$raised" pass
commit "Add two functions, version $raised"
expect added-minor-raised "$added_lib" "$raised" pass
# ... but recorded with the version before, or the header not raised.
fresh added-recorded-with-old-version
bump
record "$added_lib" "$version"
expect added-recorded-with-old-version "$added_lib" "$raised" "not with $raised"

# Functions added with the version lowered back after a raise.
fresh added-version-lowered
bump
commit "Version $raised"
sed -i "s/^#define DS_VERSION_MINOR .*/#define DS_VERSION_MINOR $minor/" "$repo/$header"
record "$added_lib" "$version"
expect added-version-lowered "$added_lib" "$version" "need a raised minor version"

# A second function added after the raised version was committed.
fresh added-after-raise
bump
record "$added_lib" "$raised"
drop "$later"
commit "Add a function, version $raised"
record "$added_lib" "$raised"
commit "Add another function"
expect added-after-raise "$added_lib" "$raised" "recorded after $raised was committed"

# Functions of a committed version removed from it again.
fresh removed-after-raise
bump
record "$added_lib" "$raised"
commit "Add two functions, version $raised"
drop "$added"
drop "$later"
expect removed-after-raise "$lib" "$raised" "symbols of $raised (commit"
# A released symbol dropped by a version that skipped this check, and
# still missing in the next: only the first record of the SONAME has it.
fresh dropped-by-an-earlier-version
printf ' %s@Base %s\n' "$later" "$version" >>"$repo/$symbols"
rm -rf "$repo/.git" && git -C "$repo" init -q && commit "Release $version"
bump
drop "$later"
commit "Version $raised"
sed -i "s/^#define DS_VERSION_MINOR .*/#define DS_VERSION_MINOR $((minor + 2))/" "$repo/$header"
commit "Version $major.$((minor + 2)).0"
expect dropped-by-an-earlier-version "$lib" "$major.$((minor + 2)).0" "lost symbols since commit"

# A released symbol's version rewritten along with the raise.
fresh released-version-rewritten
bump
record "$added_lib" "$raised"
sed -i "s/^ \($released@Base\) .*/ \1 $raised/" "$repo/$symbols"
expect released-version-rewritten "$added_lib" "$raised" "lost or changed their version"

[ "$failures" -eq 0 ] || fail "$failures cases did not end as expected (logs in $work)"
echo "abi (symbols cases): every case ended as expected"
