#!/bin/sh
# dshost at a Windows console (Wine's, in a tmux pane): Ctrl-C drops the
# line being typed and prompts again, also on an empty line, and dshost
# goes on; the dropped line never runs.
#   console.sh EMULATOR DSHOST
set -u
emulator=$1
dshost=$2
who=console.sh
# shellcheck source=host/tests/pane.sh
. "$(dirname "$0")/pane.sh"

# dshost in a pane, under a shell that writes how it ended to $state/ended.
cat >"$state/run.sh" <<SCRIPT
trap : INT
'$emulator' '$dshost'
echo "exit \$?" >'$state/ended'
SCRIPT
tmux_ new-session -d -x 160 -y 40 "sh '$state/run.sh'"
tmux_ set-option -g remain-on-exit on

# Wine may take a while to start the first time.
wait_for "type help for the commands" 600
wait_last "ds>"
type_ "create Alpha"; press Enter
wait_for 'created "Alpha"; 1 listed'
type_ "create Dropped"; press C-c
wait_for "^C"
wait_last "ds>"
press C-c
i=0
# shellcheck disable=SC2312 # a failed capture counts no line, and the wait then fails
until [ "$(screen | grep -c '^\^C$')" -ge 2 ]; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "the second Ctrl-C was not told"
    sleep 0.1
done
wait_last "ds>"
type_ "create Kept"; press Enter
wait_for 'created "Kept"; 2 listed'
screen | grep -qF 'created "Dropped"' && fail "the line dropped with Ctrl-C ran"
type_ "exit"; press Enter
wait_ended
echo "console: Ctrl-C dropped the line being typed, twice, and dshost went on"
