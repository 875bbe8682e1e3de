#!/bin/sh
# dshost's prompt in a real terminal (tmux): a command is typed and run,
# Up recalls it, Tab completes a command and a document name (quoted when
# it holds a blank), Ctrl-C drops the line being typed, Ctrl-D ends the
# session cleanly, the history outlives the process in the state folder,
# and a name typed in a UTF-8 locale keeps every byte.
#   prompt.sh DSHOST
set -u
dshost=$1
command -v tmux >/dev/null || { echo "prompt.sh: tmux is not installed (./dev installs it)" >&2; exit 1; }
state=$(mktemp -d)
server=dshost-prompt-$$
tmux_() { tmux -u -L "$server" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null; rm -rf "$state"' EXIT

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
screen() { tmux_ capture-pane -p -t 0 2>/dev/null; }
# The last line with text on the screen.
last_line() { screen | sed '/^ *$/d' | tail -n 1; }
# wait_for TEXT: until the screen shows TEXT (5 s at most).
wait_for() {
    i=0
    until screen | grep -qF -- "$1"; do
        i=$((i + 1))
        if [ $i -gt 100 ]; then
            echo "prompt.sh: the screen never showed: $1" >&2
            screen >&2
            exit 1
        fi
        sleep 0.05
    done
}
# wait_last TEXT: until the line being edited reads TEXT.
# shellcheck disable=SC2312 # a failed capture reads as no text, and the wait then fails
wait_last() {
    i=0
    until [ "$(last_line)" = "$1" ]; do
        i=$((i + 1))
        if [ $i -gt 100 ]; then
            echo "prompt.sh: the prompt line is \"$(last_line)\", expected \"$1\"" >&2
            screen >&2
            exit 1
        fi
        sleep 0.05
    done
}
type_() { tmux_ send-keys -t 0 -l "$1"; }
press() { tmux_ send-keys -t 0 "$@"; }
fail() { echo "prompt.sh: $*" >&2; screen >&2; exit 1; }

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
i=0
until [ -s "$state/ended" ]; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "dshost did not end after Ctrl-D"
    sleep 0.05
done
ended=$(cat "$state/ended")
[ "$ended" = "exit 0" ] || fail "dshost ended with $ended"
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
