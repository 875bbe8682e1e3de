#!/bin/sh
# Lists every package's files; fails on a stand-in file in a production package or a package without the licence.
#   archive-contents.sh PACKAGES_DIR
set -eu
packages=$1
standin_files='kelm|standin|dshost|/platform/|demo\.ds'
n=0
for package in "$packages"/*.tar.gz "$packages"/*.zip "$packages"/*.deb; do
    [ -e "$package" ] || continue
    n=$((n + 1))
    name=$(basename "$package")
    case $name in
    *.tar.gz) files=$(tar -tzf "$package" | grep -v '/$') ;;
    *.zip) files=$(unzip -Z1 "$package" | grep -v '/$') ;;
    *.deb) files=$(dpkg-deb -c "$package" | awk '{ print $6 }' | grep -v '/$') ;;
    esac
    echo "$name:"
    printf '%s\n' "$files" | sed 's|^|    |'
    if ! printf '%s\n' "$files" | grep -qE '/(copyright|LICENSE)$'; then
        echo "archive-contents: $name carries no licence (copyright or LICENSE)" >&2
        exit 1
    fi
    case $name in
    *StandIn* | *standin*)
        for need in KELM_Om StandIn.h dshost; do
            printf '%s\n' "$files" | grep -q "$need" ||
                { echo "archive-contents: the stand-in's $name lacks $need" >&2; exit 1; }
        done
        if printf '%s\n' "$files" | grep -q 'libDocumentSystem\|DocumentSystem\.dll\|DocumentSystem\.h$'; then
            echo "archive-contents: the stand-in's $name carries the library, which production packages hold" >&2
            exit 1
        fi
        ;;
    *)
        if found=$(printf '%s\n' "$files" | grep -iE "$standin_files"); then
            echo "archive-contents: production package $name carries stand-in files: $(echo $found)" >&2
            exit 1
        fi
        ;;
    esac
done
[ "$n" -gt 0 ] || { echo "archive-contents: no package in $packages" >&2; exit 1; }
