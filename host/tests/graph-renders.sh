#!/bin/sh
# Graphviz renders dshost's graph of a script's holds, and the committed
# picture is the one the build makes.
#   graph-renders.sh DSHOST SCRIPT BUILT_SVG COMMITTED_SVG
set -u
dshost=$1 script=$2 built=$3 committed=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "graph-renders: $*" >&2; exit 1; }

# Both formats through the graph command; dot must take the DOT text.
for picture in holds.svg holds.png; do
    { cat "$script"; echo "graph $picture"; } | (cd "$work" && "$dshost" --check --quiet) \
        >"$work/out" 2>&1 || { cat "$work/out"; fail "graph $picture failed"; }
    grep -q "rendered the holds into \"$picture\" with dot" "$work/out" || fail "no report for $picture"
    [ ! -e "$work/$picture.dot" ] || fail "the DOT file beside $picture was left behind"
done
head -c 8 "$work/holds.png" | od -An -c | grep -q 'P   N   G' || fail "holds.png is not a PNG"
grep -q '<svg' "$work/holds.svg" || fail "holds.svg is not SVG"
# A DOT file is written as it is.
{ cat "$script"; echo "graph holds.dot"; } | (cd "$work" && "$dshost" --quiet) >/dev/null 2>&1
dot -Tsvg "$work/holds.dot" -o /dev/null || fail "dot rejects the DOT text"
cmp -s "$work/holds.svg" "$built" || fail "the build's $built differs from what graph renders"
cmp -s "$built" "$committed" ||
    fail "$committed is not the picture the build makes: copy $built there"
echo "graph renders; $committed is current"
