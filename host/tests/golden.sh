#!/bin/sh
# Golden-output test of dshost.
#   golden.sh EXPECTED DIR INPUT COMMAND...
# Runs COMMAND in DIR with INPUT (a file, or - for none) as standard input
# and standard error merged into standard output, appends "[exit STATUS]"
# and compares the whole with the file EXPECTED (carriage returns dropped,
# so Windows programs compare alike). With DS_REGENERATE_GOLDEN=1 in the
# environment it writes EXPECTED instead; read the new file before
# committing it.
set -u
expected=$1 dir=$2 input=$3
shift 3
[ "$input" = - ] && input=/dev/null
raw=$(mktemp)
actual=$(mktemp)
trap 'rm -f "$raw" "$actual"' EXIT
# Into a file, not a pipe: processes that Wine starts may inherit the
# output and keep a pipe open after the program has ended.
(cd "$dir" && "$@" <"$input" >"$raw" 2>&1)
echo "[exit $?]" >>"$raw"
tr -d '\r' <"$raw" >"$actual"
# Every byte readable: no control byte but line feed and tab reaches the
# terminal (a name's ESC shows as \x1b).
if LC_ALL=C grep -q "$(printf '[\001-\010\013-\037\177]')" "$actual"; then
    echo "dshost printed a control byte (a line of the output, with cat -v):" >&2
    LC_ALL=C grep -n "$(printf '[\001-\010\013-\037\177]')" "$actual" | cat -v | head -3 >&2
    exit 1
fi
if [ "${DS_REGENERATE_GOLDEN:-0}" = 1 ]; then
    cp "$actual" "$expected"
    echo "wrote $expected"
    exit 0
fi
if ! diff -u "$expected" "$actual"; then
    echo "dshost output differs from $expected (regenerate: DS_REGENERATE_GOLDEN=1 ctest)" >&2
    exit 1
fi
