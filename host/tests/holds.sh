#!/bin/sh
# Runs a dshost script with --check and fails only when a check of the holds
# fails (exit status 3) or dshost dies; commands the object manager's naming
# makes the library refuse are expected.
#   holds.sh DIR SCRIPT COMMAND...
set -u
dir=$1 script=$2
shift 2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
(cd "$dir" && "$@" --check --keep-going "$script" </dev/null >"$out" 2>&1) || status=$?
case $status in
0 | 1) exit 0 ;;
*)
    cat "$out"
    echo "holds: dshost --check $script exited $status" >&2
    exit 1
    ;;
esac
