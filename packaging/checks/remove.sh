#!/bin/sh
# The Debian packages installed into an empty root with dpkg and removed: nothing stays behind, no package in state rc.
#   remove.sh PACKAGES_DIR WORK_DIR
# dpkg works on WORK_DIR/root with a database of its own (--root), so the
# machine's packages are untouched; the packages' dependencies are not in
# that root (--force-depends). A package with a postrm stays in state rc
# (config-files) after a remove until it is purged: these have none, so a
# remove leaves neither a file nor an entry.
set -eu
packages=$1 work=$2
fail() { echo "remove: $*" >&2; exit 1; }
rm -rf "$work"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
set -- "$packages"/*.deb
[ -e "$1" ] || fail "no .deb in $packages"
dpkg_options="--root=$root --force-not-root --force-depends --log=/dev/null"
# shellcheck disable=SC2086 # the options, one word each
dpkg $dpkg_options --install "$@" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "dpkg --install failed"; }
names=""
for deb in "$@"; do
    name=$(dpkg-deb --field "$deb" Package) || fail "dpkg-deb could not read $deb"
    names="$names $name"
done
# shellcheck disable=SC2086 # the options and the package names, one word each
dpkg $dpkg_options --remove $names >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg --remove failed"; }
left=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${db:Status-Abbrev} ${Package}\n' 2>/dev/null) || left=""
left=$(printf '%s\n' "$left" | sed '/^[[:space:]]*$/d')
if [ -n "$left" ]; then
    printf '%s\n' "$left" >&2
    fail "after dpkg --remove the database still lists the packages above"
fi
files=$(cd "$root" && find . ! -type d ! -path './var/lib/dpkg/*') || fail "could not list $root"
if [ -n "$files" ]; then
    printf '%s\n' "$files" >&2
    fail "after dpkg --remove the files above stay"
fi
echo "remove: $# packages installed and removed; nothing left, none in state rc"
