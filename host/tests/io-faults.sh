#!/bin/sh
# shellcheck disable=SC2016 # each case's command is single-quoted: check runs it with sh -c
# Faults of dshost's standard streams: a read error is no end of input, a
# write error is never silent. Each case: its exit status and the line it
# must print on standard error.
#   io-faults.sh DSHOST SCRIPT
set -u
dshost=$1 script=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

# check NAME STATUS LINE COMMAND: COMMAND (sh) exits STATUS and prints LINE,
# whole, on standard error.
check() {
    name=$1 want=$2 message=$3
    shift 3
    DSHOST=$dshost SCRIPT=$script DIR=$dir sh -c "$1" 2>"$dir/err" >/dev/null
    status=$?
    if [ "$status" != "$want" ] || ! grep -qxF -- "$message" "$dir/err"; then
        echo "FAIL $name: exit $status (want $want), stderr:" >&2
        cat "$dir/err" >&2
        failed=1
    else
        echo "ok   $name"
    fi
}

check "script is a folder" 2 "dshost: cannot open $dir: Is a directory" '"$DSHOST" "$DIR"'
check "script fails to read" 2 "dshost: /proc/self/mem: cannot read: Input/output error" \
    '"$DSHOST" /proc/self/mem'
check "stdin is a folder" 2 "dshost: <stdin>: cannot read: Is a directory" '"$DSHOST" <"$DIR"'
check "stdin closed" 2 "dshost: <stdin>: cannot read: standard input is closed" '"$DSHOST" <&-'
check "stdout full" 2 "dshost: cannot write standard output: No space left on device" \
    '"$DSHOST" "$SCRIPT" >/dev/full'
check "stdout closed" 2 "dshost: cannot write standard output: it is closed" '"$DSHOST" "$SCRIPT" >&-'
check "help to a full stdout" 2 "dshost: cannot write standard output: No space left on device" \
    '"$DSHOST" --help >/dev/full'
# The reader of the pipe is gone (true ends at once; dshost starts later)
# and SIGPIPE is ignored: the write fails with EPIPE.
check "closed pipe" 2 "dshost: cannot write standard output: Broken pipe" \
    'trap "" PIPE; { sleep 0.3; "$DSHOST" "$SCRIPT"; echo $? >"$DIR/status"; } | true
     exit "$(cat "$DIR/status")"'
exit $failed
