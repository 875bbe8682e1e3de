#!/bin/sh
# dshost's prompt in a real terminal (tmux): a command is typed and run,
# Up recalls it, Tab completes a command and a document name (quoted when
# it holds a blank), Ctrl-C drops the line being typed, Ctrl-D ends the
# session cleanly, the history outlives the process in the state folder,
# and a name typed in a UTF-8 locale keeps every byte.
#   prompt.sh DSHOST
set -u
dshost=$1
who=prompt.sh
# shellcheck source=host/tests/pane.sh
. "$(dirname "$0")/pane.sh"

# dshost in a pane, under a shell that writes how it ended to
# $state/ended ("exit 130" when SIGINT killed it). The shell's trap keeps
# the shell alive at Ctrl-C; dshost starts with SIGINT's default action.
cat >"$state/run.sh" <<EOF
trap : INT
env XDG_STATE_HOME='$state' TERM=xterm LC_ALL=C.UTF-8 '$dshost'
echo "exit \$?" >'$state/ended'
EOF
start() {
    rm -f "$state/ended"
    tmux_ new-session -d -x 160 -y 40 "sh '$state/run.sh'"
    tmux_ set-option -g remain-on-exit on
}
start
wait_last "ds>"
type_ "create Gearbox"; press Enter
wait_for 'created "Gearbox"; 1 listed'
# A name with a letter beyond ASCII keeps its bytes.
type_ "create Gehäuse"; press Enter
wait_for 'created "Gehäuse"; 2 listed'
type_ "delete Gehäuse"; press Enter
wait_for 'deleted "Gehäuse"; 1 listed'
# Up recalls the command; Ctrl-U clears the line again.
press Up
wait_last "ds> delete Gehäuse"
press Up
press Up
wait_last "ds> create Gearbox"
press C-u
wait_last "ds>"
# Tab completes a command name, then a listed document's name.
type_ "curr"; press Tab
wait_last "ds> current"
type_ "Gear"; press Tab
wait_last "ds> current Gearbox"
press Enter
wait_for "active document: Gearbox"
type_ "list"; press Enter
wait_for "0 * Gearbox"

# Ctrl-C drops the line being typed and prompts again, also on an empty
# line; dshost goes on, and the dropped line neither ran nor is kept.
type_ "create Dropped"; press C-c
wait_for "ds> create Dropped^C"
wait_last "ds>"
press C-c
wait_for "ds> ^C"
wait_last "ds>"
type_ "create Kept"; press Enter
wait_for 'created "Kept"; 2 listed'
screen | grep -qF 'created "Dropped"' && fail "the line dropped with Ctrl-C ran"

# A name with a blank completes in quotes, and a quote that is open closes.
type_ 'create "my doc"'; press Enter
wait_for 'created "my doc"; 3 listed'
type_ "delete my"; press Tab
wait_last 'ds> delete "my doc"'
press Enter
wait_for 'deleted "my doc"; 2 listed'
type_ 'create "our doc"'; press Enter
wait_for 'created "our doc"; 3 listed'
type_ 'delete "our'; press Tab
wait_last 'ds> delete "our doc"'
press Enter
wait_for 'deleted "our doc"; 2 listed'

# Ctrl-D ends the session: the documents are closed, dshost exits with
# status 0 (not by a signal), and the history is kept.
type_ "current Gearbox"; press Enter
type_ "list"; press Enter
wait_for "2 documents listed; active: Gearbox"
press C-d
wait_for "document system stopped"
screen | grep -qF "shutting down: closing 2 documents" || fail "the documents were not closed"
wait_ended
tmux_ kill-server
history="$state/dshost/history"
[ -s "$history" ] || { echo "prompt.sh: no history in $state/dshost" >&2; exit 1; }
grep -q 'Kept' "$history" || { echo "prompt.sh: the history lacks create Kept" >&2; exit 1; }
# libedit writes a blank as \040; the space a completion added is not kept.
if grep -q -e ' $' -e '\\040$' "$history"; then
    echo "prompt.sh: the history kept a line's trailing blank" >&2
    exit 1
fi
if grep -q 'Dropped' "$history"; then
    echo "prompt.sh: the history kept the line dropped with Ctrl-C" >&2
    exit 1
fi
start
wait_last "ds>"
press Up
wait_last "ds> list"
press Up
wait_last "ds> current Gearbox"
echo "prompt: typed, recalled, completed and quoted, interrupted; the history outlived the process"
