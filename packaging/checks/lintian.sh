#!/bin/sh
# Runs lintian --pedantic on every .deb of a folder; fails on any error or warning it reports, or when lintian itself fails.
# Pedantic and informational tags are shown, not failed on; the overrides
# the packages ship say why each is there.
#   lintian.sh PACKAGES_DIR
set -eu
packages=$1
command -v lintian >/dev/null || { echo "lintian: not installed (apt-get install lintian)" >&2; exit 1; }
set -- "$packages"/*.deb
[ -e "$1" ] || { echo "lintian: no .deb in $packages" >&2; exit 1; }
rc=0
lintian --allow-root --pedantic --display-info --fail-on error,warning --tag-display-limit 0 "$@" || rc=$?
case $rc in
0) echo "lintian: no error or warning in $# packages" ;;
1) echo "lintian: errors or warnings in the packages of $packages (E: and W: lines above)" >&2; exit 1 ;;
*) echo "lintian: could not check the packages (exit $rc)" >&2; exit 1 ;;
esac
