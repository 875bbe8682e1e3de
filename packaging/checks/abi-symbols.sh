#!/bin/sh
# Compares the Linux library's exported symbols with its symbols file in abi/, the file its Debian package ships.
#   abi-symbols.sh SOURCE_DIR LIBRARY PACKAGE VERSION [--update]
# The symbols file (dpkg-gensymbols' format) is abi/<SONAME>.symbols: the
# library's own symbols (namespace TALVOR::KELM::Ds, its vtables and type
# information), each with the version that added it; template code of the
# standard library or Boost that the build happens to export is not the
# library's interface and is left out. A removed symbol is incompatible:
# raise SOVERSION, which starts a new file. An added symbol fails until the
# same commit records it (--update, with VERSION), and it needs a version
# of its own: VERSION is the header's (DS_VERSION_*), and once a version
# is committed its symbols are fixed, so that no two libraries of one
# version export different symbols. A symbol is therefore added with a
# raised minor version (patch 0), and recorded with that version; every
# symbol of the version before keeps its line. The committed file may only
# ever grow from the one its SONAME started with. Enumerators, vtables and
# class layouts are the layout record's (abi/layout-*.txt).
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

# The versions. lines FILE: the symbol lines "NAME VERSION" of a symbols file, sorted.
lines() { sed -n 's/^ \([^@ ]*\)@Base \(.*\)/\1 \2/p' "$1" | LC_ALL=C sort; }
# number VERSION: M.N.P as one number, as DS_VERSION counts it, in $numbered.
number() { numbered=$(awk -v v="$1" 'BEGIN { split(v, p, "."); print p[1] * 10000 + p[2] * 100 + p[3] }'); }
number "$version"
version_number=$numbered
major=${version%%.*}
lines "$src/$baseline" >"$work/lines"
while read -r symbol added; do
    case "$added" in
    "$major".*.0) ;;
    *) fail "$symbol is recorded with $added: a symbol is added by a version $major.N.0 of this SONAME" ;;
    esac
    number "$added"
    [ "$numbered" -le "$version_number" ] || fail "$symbol is recorded with $added, newer than this library's $version"
done <"$work/lines"

header=include/DocumentSystem/DocumentSystem.h
# header_version REVISION: the version the header of a commit declares,
# M.N.P, in $declared (empty when the commit has no such header).
header_version() {
    declared=
    git -C "$src" cat-file -e "$1:$header" 2>/dev/null || return 0
    git -C "$src" show "$1:$header" >"$work/header" || fail "git could not show $header of $1"
    declared=$(awk '/^#define DS_VERSION_(MAJOR|MINOR|PATCH) [0-9]+$/ { part[$2] = $3; count++ }
        END { if (count == 3) print part["DS_VERSION_MAJOR"] "." part["DS_VERSION_MINOR"] "." part["DS_VERSION_PATCH"] }' \
        "$work/header")
}
# file_at REVISION OUT: the symbols file of a commit in OUT, or OUT empty without one.
file_at() {
    : >"$2"
    git -C "$src" cat-file -e "$1:$baseline" 2>/dev/null || return 0
    git -C "$src" show "$1:$baseline" >"$2" || fail "git could not show $baseline of $1"
}
header_version HEAD
if [ "$declared" = "$version" ]; then
    # The commit that set this version, and the version before it.
    set_by=$(git -C "$src" log -n 1 --format=%H -G '^#define DS_VERSION_' -- "$header") ||
        fail "git could not read the history of $header"
    [ -n "$set_by" ] || fail "no commit of $src sets the version of $header"
    # The symbols of this version: its file as first committed with it.
    frozen=$set_by
    file_at "$frozen" "$work/frozen"
    if [ ! -s "$work/frozen" ]; then
        since=$(git -C "$src" log --reverse --format=%H "$set_by..HEAD" -- "$baseline") ||
            fail "git could not read the history of $baseline"
        frozen=$(printf '%s\n' "$since" | sed -n 1p)
        [ -z "$frozen" ] || file_at "$frozen" "$work/frozen"
    fi
    if [ -s "$work/frozen" ]; then
        lines "$work/frozen" >"$work/frozen-lines"
        late=$(LC_ALL=C comm -13 "$work/frozen-lines" "$work/lines") || fail "comm could not compare $baseline"
        one_line "$late"
        [ -z "$late" ] || fail "symbols recorded after $version was committed (commit $frozen), which a library of $version may lack: raise DS_VERSION_MINOR and record them with that version: $joined"
        gone=$(LC_ALL=C comm -23 "$work/frozen-lines" "$work/lines") || fail "comm could not compare $baseline"
        one_line "$gone"
        [ -z "$gone" ] || fail "symbols of $version (commit $frozen) lost or changed their version since (a removed one is incompatible: raise SOVERSION instead): $joined"
    fi
    before=
    if git -C "$src" rev-parse -q --verify "$set_by^" >/dev/null; then before=$set_by^; fi
else
    # The working tree sets a new version: the version before is HEAD's.
    before=HEAD
fi
previous=
if [ -n "$before" ]; then
    header_version "$before"
    previous=$declared
    file_at "$before" "$work/previous"
fi
if [ -n "$previous" ] && [ -s "$work/previous" ]; then
    lines "$work/previous" >"$work/previous-lines"
    changed=$(LC_ALL=C comm -23 "$work/previous-lines" "$work/lines") || fail "comm could not compare $baseline"
    one_line "$changed"
    [ -z "$changed" ] || fail "symbols of $previous lost or changed their version: $joined"
    LC_ALL=C comm -13 "$work/previous-lines" "$work/lines" >"$work/fresh" || fail "comm could not compare $baseline"
    if [ -s "$work/fresh" ]; then
        fresh=$(cat "$work/fresh") || fail "could not read $work/fresh"
        one_line "$fresh"
        number "$previous"
        [ "$version_number" -ge $((numbered / 100 * 100 + 100)) ] ||
            fail "symbols added after $previous need a raised minor version, not $version: $joined"
        while read -r symbol added; do
            [ "$added" = "$version" ] || fail "$symbol, added after $previous, is recorded with $added, not with $version"
        done <"$work/fresh"
    fi
fi
echo "abi (symbols): $soname exports the $count symbols of $baseline, each with the version that added it"
