#!/bin/sh
# dshost's prompt in a real terminal (tmux): a command is typed and run,
# Up recalls it, Tab completes a command and a document name (quoted when
# it holds a blank), and the history outlives the process in the state
# folder.
#   prompt.sh DSHOST
set -u
dshost=$1
command -v tmux >/dev/null || { echo "prompt.sh: tmux is not installed (./dev installs it)" >&2; exit 1; }
state=$(mktemp -d)
server=dshost-prompt-$$
tmux_() { tmux -L "$server" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null; rm -rf "$state"' EXIT

start() {
    tmux_ new-session -d -x 160 -y 40 "env XDG_STATE_HOME='$state' TERM=xterm '$dshost'"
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

start
wait_last "ds>"
type_ "create Gearbox"; press Enter
wait_for 'created "Gearbox"; 1 listed'
# Up recalls the command; Ctrl-U clears the line again.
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

# A name with a blank completes in quotes, and a quote that is open closes.
type_ 'create "my doc"'; press Enter
wait_for 'created "my doc"; 2 listed'
type_ "delete my"; press Tab
wait_last 'ds> delete "my doc"'
press Enter
wait_for 'deleted "my doc"; 1 listed'
type_ 'create "our doc"'; press Enter
wait_for 'created "our doc"; 2 listed'
type_ 'delete "our'; press Tab
wait_last 'ds> delete "our doc"'
press Enter
wait_for 'deleted "our doc"; 1 listed'
type_ "current Gearbox"; press Enter
type_ "list"; press Enter
wait_for "1 document listed; active: Gearbox"
# Ctrl-D ends the session; the history is kept.
press C-d
i=0
while tmux_ has-session 2>/dev/null && [ $i -lt 100 ]; do i=$((i + 1)); sleep 0.05; done
[ -s "$state/dshost/history" ] || { echo "prompt.sh: no history in $state/dshost" >&2; exit 1; }
start
wait_last "ds>"
press Up
wait_last "ds> list"
press Up
wait_last "ds> current Gearbox"
echo "prompt: typed, recalled, completed and quoted; the history outlived the process"
