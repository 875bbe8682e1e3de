#!/bin/sh
# Every option a program's --help shows is in its manual page.
#   man-options.sh MANUAL_PAGE PROGRAM [EMULATOR...]
# The options are the words --name of the help text; the page writes them
# as roff does, \-\-name.
set -eu
page=$1
shift
fail() { echo "man-options: $*" >&2; exit 1; }
help=$("$@" --help) || fail "$* --help failed"
options=$(printf '%s\n' "$help" | grep -oE -- '--[a-z][a-z-]*' | sort -u) || fail "$* --help shows no option"
n=0
for option in $options; do
    n=$((n + 1))
    roff=$(printf '%s\n' "$option" | sed 's/-/\\-/g')
    grep -qF -- "$roff" "$page" || fail "$page leaves out $option, which $* --help shows"
done
echo "man-options: the $n options of --help are in $page"
