#!/bin/sh
# Compares the Win32 DLL's export list (objdump -p) with its baseline in abi/.
#   abi-dll-exports.sh SOURCE_DIR DLL OBJDUMP VERSION [--update]
# The baseline is abi/<DLL's file name>.exports in SOURCE_DIR.
# Any difference fails until the same commit updates the baseline
# (--update); a removed export is an incompatible change, which also
# needs a new SOVERSION. VERSION is the header's (DS_VERSION_*): every
# export must be a symbol of that version in the Linux library's symbols
# file, so that an added export needs the raised minor version that
# abi.symbols asks for, on this target too.
set -eu
src=$1 dll=$2 objdump=$3 version=$4 update=${5:-}
relative=abi/${dll##*/}.exports
baseline=$src/$relative
fail() { echo "abi (dll): $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
current=$work/current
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

# Each export against the symbols file of the Linux library (abi.symbols),
# which records the version that added each function and fixes the
# symbols of a version once it is committed: as that file stood when this
# version was first committed with it, or as it stands when the working
# tree sets a new version.
command -v git >/dev/null || fail "git is not installed"
header=include/DocumentSystem/DocumentSystem.h
symbols=abi/libDocumentSystem.so.${version%%.*}.symbols
[ -f "$src/$symbols" ] || fail "no symbols file $symbols"
reference=$src/$symbols from="the working tree"
git -C "$src" show "HEAD:$header" >"$work/header" || fail "git could not show $header of HEAD in $src"
declared=$(awk '/^#define DS_VERSION_(MAJOR|MINOR|PATCH) [0-9]+$/ { part[$2] = $3; count++ }
    END { if (count == 3) print part["DS_VERSION_MAJOR"] "." part["DS_VERSION_MINOR"] "." part["DS_VERSION_PATCH"] }' \
    "$work/header")
if [ "$declared" = "$version" ]; then
    set_by=$(git -C "$src" log -n 1 --format=%H -G '^#define DS_VERSION_' -- "$header") ||
        fail "git could not read the history of $header"
    [ -n "$set_by" ] || fail "no commit of $src sets the version of $header"
    since=$(git -C "$src" log --reverse --format=%H "$set_by..HEAD" -- "$symbols") ||
        fail "git could not read the history of $symbols"
    frozen=$set_by
    git -C "$src" cat-file -e "$set_by:$symbols" 2>/dev/null || frozen=$(printf '%s\n' "$since" | sed -n 1p)
    if [ -n "$frozen" ]; then
        git -C "$src" show "$frozen:$symbols" >"$work/frozen" || fail "git could not show $symbols of $frozen"
        reference=$work/frozen from="commit $frozen"
    fi
fi
sed -n 's/^ \([^@ ]*\)@Base .*/\1/p' "$reference" | LC_ALL=C sort >"$work/reference" ||
    fail "could not read $symbols"
unversioned=$(LC_ALL=C comm -23 "$current" "$work/reference") || fail "comm could not compare $symbols"
unversioned=$(printf '%s\n' "$unversioned" | paste -s -d ' ' -)
[ -z "$unversioned" ] ||
    fail "exports that $symbols of $version lacks ($from), which a DLL of $version may lack: raise DS_VERSION_MINOR and record them in both files: $unversioned"
echo "abi (dll): $count exports match $baseline"
