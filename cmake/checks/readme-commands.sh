#!/usr/bin/env bash
# Every command that README.md shows in a sh block runs, in order, in the
# source tree, with no standard input:
#   readme-commands.sh SOURCE_DIR LOG_DIR
# ./dev test commands are what CI runs (.ci/run) and are not run again;
# ./dev bench and ./dev fuzz are for people (CI runs a short fuzz), so
# ./dev must only have them. Each other command runs with
# bash -euo pipefail; its output is in LOG_DIR/N.log, N its place among
# the README's commands. Run after ./dev test made every build.
set -euo pipefail
root=$1 logs=$2
rm -rf "$logs"
mkdir -p "$logs"
commands=$(awk '/^```sh$/ { on = 1; next } /^```/ { on = 0 } on && NF && !/^#/' "$root/README.md")
ran=0 place=0
while IFS= read -r command; do
    place=$((place + 1))
    case "$command" in
    "./dev test"*) echo "readme-commands: run by CI: $command" ;;
    "./dev bench"* | "./dev fuzz"*)
        read -r _ verb _ <<<"$command"
        if ! grep -qE "^ *$verb\)" "$root/dev"; then
            echo "readme-commands: README.md shows $command; ./dev has no $verb" >&2
            exit 1
        fi
        echo "readme-commands: not run (for people; CI runs a short fuzz): $command"
        ;;
    *)
        log=$logs/$place.log
        echo "readme-commands: running: $command"
        rc=0
        (cd "$root" && bash -euo pipefail -c "$command") </dev/null >"$log" 2>&1 || rc=$?
        if [ "$rc" != 0 ]; then
            tail -n 40 "$log"
            echo "readme-commands: README command failed (exit $rc): $command; its output is $log" >&2
            exit 1
        fi
        ran=$((ran + 1))
        ;;
    esac
done <<<"$commands"
if [ "$ran" = 0 ]; then
    echo "readme-commands: README.md shows no command to run" >&2
    exit 1
fi
echo "readme-commands: $ran README commands ran"
