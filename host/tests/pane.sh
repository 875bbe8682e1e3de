# shellcheck shell=sh disable=SC2154 # who: set by the sourcing script
# Helpers of the terminal checks, sourced by prompt.sh and console.sh: dshost
# runs in a tmux pane of a private tmux server under a shell that writes how
# it ended to $state/ended, in a scratch folder $state removed at exit. The
# sourcing script sets `who`, its name for messages.
command -v tmux >/dev/null || { echo "$who: tmux is not installed (./dev installs it)" >&2; exit 1; }
state=$(mktemp -d)
server=dshost-$who-$$
tmux_() { tmux -u -L "$server" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null; rm -rf "$state"' EXIT
screen() { tmux_ capture-pane -p -t 0 2>/dev/null; }
# The last line with text on the screen.
# shellcheck disable=SC2312 # a failed capture reads as no text, and the wait then fails
last_line() { screen | sed '/^ *$/d' | tail -n 1; }
fail() {
    echo "$who: $*" >&2
    screen >&2
    exit 1
}
# wait_for TEXT [TENTHS]: until the screen shows TEXT (10 s, or TENTHS of a second).
wait_for() {
    i=0
    until screen | grep -qF -- "$1"; do
        i=$((i + 1))
        [ $i -gt "${2:-100}" ] && fail "the screen never showed: $1"
        sleep 0.1
    done
}
# wait_last TEXT: until the last line with text, the one being edited, reads TEXT.
# shellcheck disable=SC2312 # a failed capture reads as no text, and the wait then fails
wait_last() {
    i=0
    until [ "$(last_line)" = "$1" ]; do
        i=$((i + 1))
        [ $i -gt 100 ] && fail "the last line is \"$(last_line)\", expected \"$1\""
        sleep 0.1
    done
}
# wait_ended: until the shell around dshost wrote how it ended, which must
# be exit status 0.
wait_ended() {
    i=0
    until [ -s "$state/ended" ]; do
        i=$((i + 1))
        [ $i -gt 100 ] && fail "dshost did not end"
        sleep 0.1
    done
    ended=$(cat "$state/ended")
    [ "$ended" = "exit 0" ] || fail "dshost ended with $ended"
}
type_() { tmux_ send-keys -t 0 -l "$1"; }
press() { tmux_ send-keys -t 0 "$@"; }
