#!/usr/bin/env bash
# Every Debian package of a build unpacked into one fresh folder (its
# usr/ is then a prefix, as /usr is for the installed packages):
#   unpack-debs.sh PACKAGES_DIR OUT
set -euo pipefail
packages=$1 out=$2
rm -rf "$out"
mkdir -p "$out"
shopt -s nullglob
debs=("$packages"/*.deb)
if [ "${#debs[@]}" = 0 ]; then
    echo "unpack-debs: no .deb in $packages" >&2
    exit 1
fi
for deb in "${debs[@]}"; do
    echo "unpack-debs: $(basename "$deb")"
    dpkg-deb -x "$deb" "$out"
done
