#!/usr/bin/env bash
# The out-of-memory sweep's program whole, for its summary lines:
#   sweep.sh [EMULATOR...] PROGRAM
# Prints the lines that count operations, failure points and violations
# (and any failed test); fails when the program fails or prints no summary.
set -euo pipefail
out=$(mktemp)
trap 'rm -f "$out"' EXIT
rc=0
# Into a file, not a pipe: processes that Wine starts may keep a pipe open.
"$@" --gtest_brief=1 </dev/null >"$out" 2>&1 || rc=$?
summary=$(tr -d '\r' <"$out" | grep -E 'operations|FAILED' || true)
printf '%s\n' "$summary"
if [ "$rc" != 0 ]; then
    tr -d '\r' <"$out"
    echo "sweep: the out-of-memory sweep failed (exit $rc)" >&2
    exit 1
fi
case "$summary" in
*operations*) ;;
*)
    tr -d '\r' <"$out"
    echo "sweep: the out-of-memory sweep printed no summary" >&2
    exit 1
    ;;
esac
