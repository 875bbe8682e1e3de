#!/bin/sh
# Runs a Windows program under Wine with the project's quiet, private prefix
# (build/wine-prefix unless WINEPREFIX or DS_WINEPREFIX says otherwise).
here=$(cd "$(dirname "$0")/.." && pwd)
: "${WINEPREFIX:=${DS_WINEPREFIX:-$here/build/wine-prefix}}"
export WINEPREFIX
: "${WINEDEBUG:=-all}"
export WINEDEBUG
: "${WINEARCH:=win32}"
export WINEARCH
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
