#!/usr/bin/env bash
# The Debian packages but the stand-in's (those whose name does not contain
# standin, in any case; at least one) carry no file of the stand-in:
#   deb-content.sh PACKAGES_DIR
set -euo pipefail
packages=$1
shopt -s nullglob
checked=0 failed=0
for deb in "$packages"/*.deb; do
    name=$(basename "$deb")
    lower=$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]')
    case "$lower" in *standin*) continue ;; *) ;; esac
    content=$(dpkg-deb -c "$deb")
    stand_in=$(printf '%s\n' "$content" | grep -iE 'kelm|standin|dshost' || true)
    if [ -n "$stand_in" ]; then
        printf 'deb-content: %s carries stand-in files:\n%s\n' "$name" "$stand_in" >&2
        failed=1
    else
        echo "deb-content: $name: no stand-in file"
    fi
    checked=$((checked + 1))
done
if [ "$checked" = 0 ]; then
    echo "deb-content: no production .deb in $packages" >&2
    exit 1
fi
exit "$failed"
