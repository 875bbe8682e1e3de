#!/bin/sh
# Runs lintian on every .deb of a folder; fails on any error it reports, or when lintian itself fails.
#   lintian.sh PACKAGES_DIR
set -eu
packages=$1
command -v lintian >/dev/null || { echo "lintian: not installed (apt-get install lintian)" >&2; exit 1; }
set -- "$packages"/*.deb
[ -e "$1" ] || { echo "lintian: no .deb in $packages" >&2; exit 1; }
rc=0
lintian --allow-root --fail-on error --tag-display-limit 0 "$@" || rc=$?
case $rc in
0) echo "lintian: no error in $# packages" ;;
1) echo "lintian: errors in the packages of $packages (E: lines above)" >&2; exit 1 ;;
*) echo "lintian: could not check the packages (exit $rc)" >&2; exit 1 ;;
esac
