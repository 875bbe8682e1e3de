#!/usr/bin/env bash
# Every archive of a build's packages (.tar.gz, .zip) unpacked into one
# fresh prefix, as a host project installs them: the production archives
# (those whose name does not contain StandIn; at least one) and the
# stand-in's.
#   unpack-archives.sh PACKAGES_DIR PREFIX
set -euo pipefail
packages=$1 prefix=$2
rm -rf "$prefix"
mkdir -p "$prefix"
shopt -s nullglob
archives=("$packages"/*.tar.gz "$packages"/*.zip)
production=0
for archive in "${archives[@]}"; do
    name=$(basename "$archive")
    case "$name" in
    *StandIn*) echo "unpack: stand-in archive $name" ;;
    *)
        echo "unpack: production archive $name"
        production=$((production + 1))
        ;;
    esac
    case "$name" in
    *.tar.gz) tar -xzf "$archive" -C "$prefix" --strip-components=1 ;;
    *.zip)
        # Its one top folder's content into the prefix.
        tmp=$(mktemp -d)
        unzip -q "$archive" -d "$tmp"
        top=("$tmp"/*)
        if [ "${#top[@]}" = 1 ] && [ -d "${top[0]}" ]; then
            cp -a "${top[0]}"/. "$prefix"/
        else
            cp -a "$tmp"/. "$prefix"/
        fi
        rm -rf "$tmp"
        ;;
    *) ;;
    esac
done
if [ "$production" = 0 ]; then
    echo "unpack: no production archive in $packages" >&2
    exit 1
fi
echo "unpack: ${#archives[@]} archives into $prefix"
