#!/bin/sh
# Runs a Windows program under Wine with the project's quiet, private prefix.
: "${WINEPREFIX:=${DS_WINEPREFIX:-$HOME/.cache/documentsystem-wine}}"
export WINEPREFIX
: "${WINEDEBUG:=-all}"
export WINEDEBUG
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
