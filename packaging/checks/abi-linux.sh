#!/bin/sh
# Compares the Linux library's exported ABI (abidw, with debug information) with its baseline in abi/.
#   abi-linux.sh SOURCE_DIR WORK_DIR CXX [--update]
# The library is built in WORK_DIR as a release build with -g, so that
# abidiff compares types and layouts as well as symbols. The baseline is
# abi/<SONAME>.abi: any difference fails until the same commit updates it
# (--update). Only added symbols are compatible; any other change needs a
# new SOVERSION, so a new baseline file, and the baseline of a SONAME may
# only ever grow by added symbols from the version first committed.
set -eu
src=$1 work=$2 cxx=$3 update=${4:-}
fail() { echo "abi: $*" >&2; exit 1; }
for tool in abidw abidiff git; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (apt-get install abigail-tools git)"
done

mkdir -p "$work"
cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS=-g -DDS_BUILD_TESTS=OFF -DDS_BUILD_HOST=OFF -DDS_BUILD_DOCS=OFF -DDS_PACKAGE=OFF \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configuring the library failed"; }
cmake --build "$work/build" --target DocumentSystem >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; fail "building the library failed"; }
lib=$(find "$work/build/lib" -name 'libDocumentSystem.so.*.*' -print -quit)
[ -n "$lib" ] || fail "no libDocumentSystem.so in $work/build/lib"
headers=$(objdump -p "$lib") || fail "objdump could not read $lib"
soname=$(printf '%s\n' "$headers" | awk '$1 == "SONAME" { print $2 }')
[ -n "$soname" ] || fail "$lib has no SONAME"
baseline=abi/$soname.abi
current=$work/$soname.abi
abidw --no-corpus-path --no-comp-dir-path --no-show-locs --drop-private-types \
    --headers-dir "$src/include/DocumentSystem" --out-file "$current.full" "$lib" || fail "abidw could not read $lib"
# Source paths relative to the checkout, so that the baseline is the same on every machine.
sed "s|path='$src/|path='|" "$current.full" >"$current"

if [ "$update" = --update ]; then
    mkdir -p "$src/abi"
    cp "$current" "$src/$baseline"
    echo "abi: recorded $baseline"
    exit 0
fi
[ -f "$src/$baseline" ] ||
    fail "no baseline $baseline for $soname: record it with sh packaging/checks/abi-linux.sh . build/abi g++ --update"

# compare OLD NEW [ABIDIFF OPTIONS]: abidiff's exit status in $abidiff_status, its
# report in $work/abidiff.txt. It fails the script when abidiff could not compare
# and returns 0 otherwise, so it runs on its own line, where set -e holds inside it.
compare() {
    old=$1 new=$2
    shift 2
    abidiff_status=0
    abidiff "$@" "$old" "$new" >"$work/abidiff.txt" 2>&1 || abidiff_status=$?
    [ $((abidiff_status & 3)) -eq 0 ] ||
        { cat "$work/abidiff.txt"; fail "abidiff could not compare $old (exit $abidiff_status)"; }
}
# Compatible means symbols added and nothing else: abidiff flags only a
# removed symbol as incompatible, but a changed layout breaks programs too.
compare "$src/$baseline" "$current" --no-added-syms
if [ "$abidiff_status" -ne 0 ]; then
    cat "$work/abidiff.txt"
    fail "incompatible change to the exported ABI of $soname: raise SOVERSION and record a new baseline"
fi
compare "$src/$baseline" "$current"
if [ "$abidiff_status" -ne 0 ]; then
    cat "$work/abidiff.txt"
    fail "exports added to $soname: update $baseline in the same commit (--update)"
fi

# The committed baseline itself against the one this SONAME started with.
history=$(git -C "$src" log --diff-filter=A --format=%H -- "$baseline") ||
    fail "git could not read the history of $baseline in $src"
first=$(printf '%s\n' "$history" | tail -n 1)
if [ -n "$first" ]; then
    git -C "$src" show "$first:$baseline" >"$work/first.abi" || fail "git could not show $baseline of commit $first"
    compare "$work/first.abi" "$src/$baseline" --no-added-syms
    if [ "$abidiff_status" -ne 0 ]; then
        cat "$work/abidiff.txt"
        fail "$baseline was changed incompatibly since commit $first: raise SOVERSION instead"
    fi
fi
echo "abi: $soname matches $baseline"
