#!/bin/sh
# Compares the Linux library's exported symbols with its symbols file in abi/, the file its Debian package ships.
#   abi-symbols.sh SOURCE_DIR LIBRARY PACKAGE VERSION [--update]
# The symbols file (dpkg-gensymbols' format) is abi/<SONAME>.symbols: the
# library's own symbols (namespace TALVOR::KELM::Ds, its vtables and type
# information), each with the version that added it; template code of the
# standard library or Boost that the build happens to export is not the
# library's interface and is left out. A removed symbol is incompatible:
# raise SOVERSION, which starts a new file. An added symbol fails until the
# same commit records it (--update, with VERSION); the committed file may
# only ever grow from the one its SONAME started with. Enumerators,
# constants and class layouts are the layout record's (abi/layout-*.txt).
set -eu
src=$1 lib=$2 package=$3 version=$4 update=${5:-}
fail() { echo "abi (symbols): $*" >&2; exit 1; }
command -v git >/dev/null || fail "git is not installed"
headers=$(objdump -p "$lib") || fail "objdump could not read $lib"
soname=$(printf '%s\n' "$headers" | awk '$1 == "SONAME" { print $2 }')
[ -n "$soname" ] || fail "$lib has no SONAME"
baseline=abi/$soname.symbols
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# nm on its own: in a pipeline its failure would be the filter's success.
symbols=$(nm -D --defined-only "$lib") || fail "nm could not read $lib"
printf '%s\n' "$symbols" | awk '{ print $NF }' |
    grep -E '^_Z(T[VIS]|Th[0-9n_]*)?NK?6TALVOR4KELM2Ds' | LC_ALL=C sort -u >"$work/current" || true
[ -s "$work/current" ] || fail "$lib exports none of the library's symbols"
count=$(wc -l <"$work/current")
# The development package that a package built against the library depends on.
dev_field="* Build-Depends-Package: $(printf '%s' "$package" | sed 's/[0-9]*$//')-dev"
# names FILE: the symbol names of a symbols file, sorted.
names() { sed -n 's/^ \([^@ ]*\)@Base .*/\1/p' "$1" | LC_ALL=C sort; }

if [ "$update" = --update ]; then
    # Recorded symbols keep the version that added them; new ones get VERSION.
    old=$work/none
    : >"$old"
    [ ! -f "$src/$baseline" ] || old=$src/$baseline
    {
        echo "$soname $package #MINVER#"
        echo "$dev_field"
        while read -r symbol; do
            added=$(awk -v s=" $symbol@Base" 'index($0, s " ") == 1 { print $2; exit }' "$old")
            echo " $symbol@Base ${added:-$version}"
        done <"$work/current"
    } >"$work/new"
    mkdir -p "$src/abi"
    cp "$work/new" "$src/$baseline"
    echo "abi (symbols): recorded $baseline ($count symbols)"
    exit 0
fi
[ -f "$src/$baseline" ] ||
    fail "no symbols file $baseline for $soname: record it with sh packaging/checks/abi-symbols.sh . $lib $package $version --update"
head -n 1 "$src/$baseline" | grep -qx "$soname $package #MINVER#" ||
    fail "$baseline does not start with the line: $soname $package #MINVER#"
grep -qxF "$dev_field" "$src/$baseline" || fail "$baseline lacks the line: $dev_field"
names "$src/$baseline" >"$work/recorded"
# one_line TEXT: its lines joined by spaces, in $joined.
one_line() { joined=$(printf '%s\n' "$1" | paste -s -d ' ' -); }
removed=$(LC_ALL=C comm -23 "$work/recorded" "$work/current") || fail "comm could not compare $baseline"
added=$(LC_ALL=C comm -13 "$work/recorded" "$work/current") || fail "comm could not compare $baseline"
one_line "$removed"
[ -z "$removed" ] || fail "symbols removed (incompatible: raise SOVERSION for a new $soname): $joined"
one_line "$added"
[ -z "$added" ] || fail "symbols added: record them in $baseline in the same commit (--update): $joined"

# The committed file itself against the one this SONAME started with.
history=$(git -C "$src" log --diff-filter=A --format=%H -- "$baseline") ||
    fail "git could not read the history of $baseline in $src"
first=$(printf '%s\n' "$history" | tail -n 1)
if [ -n "$first" ]; then
    git -C "$src" show "$first:$baseline" >"$work/first" || fail "git could not show $baseline of commit $first"
    names "$work/first" >"$work/first-names"
    dropped=$(LC_ALL=C comm -23 "$work/first-names" "$work/recorded") || fail "comm could not compare $baseline"
    one_line "$dropped"
    [ -z "$dropped" ] || fail "$baseline lost symbols since commit $first (raise SOVERSION instead): $joined"
fi
echo "abi (symbols): $soname exports the $count symbols of $baseline"
