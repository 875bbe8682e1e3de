#!/usr/bin/env bash
# The state-machine fuzzer for a while, in one worker per core (at least
# two), from a working copy of the committed seed corpus (it grows in the
# build tree and starts afresh when the seeds change):
#   fuzz.sh FUZZER CORPUS BUILD_DIR SECONDS
# DS_FUZZ_SECONDS in the environment overrides SECONDS. Every worker
# process appends its operations and violations to a totals file; their
# sums are the summary. Fails on a violation or a crash.
set -euo pipefail
fuzzer=$1 corpus=$2 dir=$3 seconds=${DS_FUZZ_SECONDS:-$4}

workers=$(nproc)
[ "$workers" -ge 2 ] || workers=2
echo "state-machine fuzzer: $seconds s, $workers workers"

work=$dir/corpus stamp=$dir/corpus.seeds
seeds=$(cat "$corpus"/* | sha1sum)
old=""
[ ! -f "$stamp" ] || old=$(cat "$stamp")
if [ "$old" != "$seeds" ]; then
    rm -rf "$work"
    echo "$seeds" >"$stamp"
fi
mkdir -p "$work" "$dir/artifacts"
cp -n "$corpus"/* "$work"/

log=$dir/fuzz.log totals=$dir/fuzz-totals rc=0
rm -f "$totals"
DS_FUZZ_TOTALS="$totals" "$fuzzer" -fork="$workers" -max_total_time="$seconds" \
    -max_len=1024 -artifact_prefix="$dir/artifacts/" "$work" >"$log" 2>&1 || rc=$?
awk '/^VIOLATION/ { shown = 1 } shown && /^$/ { shown = 0 } shown' "$log"
grep -E 'ERROR|SUMMARY|Test unit written|INFO: exiting' "$log" || true
touch "$totals"
violations=$(awk '{ sum += $2 } END { printf "%.0f", sum }' "$totals")
awk -v workers="$workers" '{ operations += $1; violations += $2; listeners += $3; listers += $4 }
    END { printf "fuzz: total %.0f operations in %d workers, %.0f violations; callbacks acted %.0f times in listeners, %.0f in listers\n",
          operations, workers, violations, listeners, listers }' \
    "$totals"
[ "$violations" = 0 ] || [ "$rc" != 0 ] || rc=1
if [ "$rc" != 0 ]; then
    echo "fuzz: the fuzzer failed (exit $rc); the whole log is $log" >&2
fi
exit "$rc"
