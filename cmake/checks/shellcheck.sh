#!/usr/bin/env bash
# Runs shellcheck over every shell script of the source tree: the files Git
# tracks or would track (all of them but build/ without Git), those named
# *.sh and those whose first line starts sh or bash.
# Usage: shellcheck.sh SHELLCHECK SOURCE_DIR
# Beside its default checks: set -e suppressed by a function's call in a
# condition or a list (SC2310, SC2311), and exit statuses masked by command
# substitutions and pipelines (SC2312).
set -euo pipefail
shellcheck=$1 root=$2
cd "$root"

list=$(mktemp)
trap 'rm -f "$list"' EXIT
if [ -e .git ] && command -v git >/dev/null; then
    git ls-files --cached --others --exclude-standard >"$list"
else
    find . -path ./build -prune -o -path ./.git -prune -o -type f -print | sed 's|^\./||' >"$list"
fi

scripts=()
while IFS= read -r file; do
    [ -f "$file" ] || continue
    case "$file" in
    *.sh) scripts+=("$file") ;;
    *)
        first=$(head -n 1 "$file" | tr -d '\0')
        case "$first" in
        '#!'*[/\ ]sh | '#!'*[/\ ]sh\ * | '#!'*[/\ ]bash | '#!'*[/\ ]bash\ *) scripts+=("$file") ;;
        *) ;;
        esac
        ;;
    esac
done <"$list"
if [ "${#scripts[@]}" = 0 ]; then
    echo "shellcheck: no shell script found in $root" >&2
    exit 1
fi

echo "shellcheck: ${#scripts[@]} scripts: ${scripts[*]}"
"$shellcheck" --external-sources --enable=check-set-e-suppressed,check-extra-masked-returns "${scripts[@]}"
