#!/bin/sh
# graph - writes the DOT text alone on standard output: with --to-stderr
# the run's other lines go to standard error, so that standard output is
# exactly the graph that graph FILE writes, ready for a pipe to dot.
#   graph-stdout.sh DSHOST SCRIPT   (SCRIPT ends with a plain graph)
set -u
dshost=$1 script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "graph-stdout: $*" >&2; exit 1; }

{ cat "$script"; echo "graph holds.dot"; } | (cd "$work" && "$dshost" --quiet) >/dev/null 2>&1 ||
    fail "graph holds.dot failed"
{ cat "$script"; echo "graph -"; } | "$dshost" --check --to-stderr >"$work/stdout" 2>"$work/stderr"
status=$?
[ $status = 0 ] || { cat "$work/stderr" >&2; fail "exit status $status"; }
cmp -s "$work/stdout" "$work/holds.dot" || {
    diff "$work/holds.dot" "$work/stdout" | head -20 >&2
    fail "standard output is not the DOT text alone"
}
grep -qxF '  created "Gear"; 2 listed' "$work/stderr" || fail "the results are not on standard error"
grep -qxF 'document system stopped' "$work/stderr" || fail "the run's end is not on standard error"
# Plain graph writes into the run's lines, wherever they go.
grep -c '^digraph holds {$' "$work/stderr" | grep -qx 1 || fail "graph did not write into the lines"
# Without --to-stderr the DOT text comes whole among the run's lines.
{ grep -vx 'graph' "$script"; echo "graph -"; } | "$dshost" --quiet >"$work/mixed" 2>&1 ||
    fail "graph - failed"
sed -n '/^digraph holds {$/,/^}$/p' "$work/mixed" | cmp -s - "$work/holds.dot" ||
    fail "the DOT text is not whole among the run's lines"
echo "graph - writes the DOT text alone on standard output"
