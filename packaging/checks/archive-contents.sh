#!/bin/sh
# Lists every package's files; fails on a stand-in file in a production package or a package without the licence.
#   archive-contents.sh PACKAGES_DIR
set -eu
packages=$1
standin_files='kelm|standin|dshost|/platform/|demo\.ds'
fail() { echo "archive-contents: $*" >&2; exit 1; }
n=0
for package in "$packages"/*.tar.gz "$packages"/*.zip "$packages"/*.deb; do
    [ -e "$package" ] || continue
    n=$((n + 1))
    name=$(basename "$package")
    # The listing on its own: piped into a filter, the lister's failure would be lost.
    case $name in
    *.tar.gz) listing=$(tar -tzf "$package") || fail "tar could not list $name" ;;
    *.zip) listing=$(unzip -Z1 "$package") || fail "unzip could not list $name" ;;
    *.deb)
        listing=$(dpkg-deb -c "$package") || fail "dpkg-deb could not list $name"
        listing=$(printf '%s\n' "$listing" | awk '{ print $6 }')
        ;;
    esac
    files=$(printf '%s\n' "$listing" | sed '/\/$/d')
    echo "$name:"
    printf '%s\n' "$files" | sed 's|^|    |'
    printf '%s\n' "$files" | grep -qE '/(copyright|LICENSE)$' || fail "$name carries no licence (copyright or LICENSE)"
    # The API reference, of the public header and of StandIn.h: the -doc
    # package's, and the production archives'.
    case $name in
    *-doc_*.deb) reference=usr/share/doc/libdocumentsystem-doc/html ;;
    *StandIn* | *standin* | *.deb) reference="" ;;
    *) reference=share/doc/DocumentSystem/html ;;
    esac
    if [ -n "$reference" ]; then
        for page in index.html namespaceStandIn.html classTALVOR_1_1KELM_1_1Ds_1_1System.html; do
            printf '%s\n' "$files" | grep -q "$reference/$page\$" || fail "$name lacks the API reference's $reference/$page"
        done
    fi
    case $name in
    *StandIn* | *standin*)
        for need in KELM_Om StandIn.h dshost; do
            printf '%s\n' "$files" | grep -q "$need" || fail "the stand-in's $name lacks $need"
        done
        if printf '%s\n' "$files" | grep -q 'libDocumentSystem\|DocumentSystem-[0-9]*\.dll\|DocumentSystem\.h$'; then
            fail "the stand-in's $name carries the library, which production packages hold"
        fi
        ;;
    *.tar.gz)
        # Debian's files are the Debian packages' own: no lintian
        # overrides, no documentation folder named after a Debian package.
        if found=$(printf '%s\n' "$files" | grep -E '/share/lintian/|/share/doc/(lib|ds-)'); then
            printf '%s\n' "$found" >&2
            fail "$name carries Debian's files (above)"
        fi
        # GNUInstallDirs' lib/ for an archive, which every distribution's
        # CMake searches, not Debian's multiarch folder.
        printf '%s\n' "$files" | grep -q '^[^/]*/lib/cmake/DocumentSystem/DocumentSystemConfig\.cmake$' ||
            fail "$name holds no lib/cmake/DocumentSystem/DocumentSystemConfig.cmake"
        ;;
    *) ;;
    esac
    case $name in
    *StandIn* | *standin*) ;;
    *)
        # The API reference's pages of StandIn.h document the stand-in, and are no part of it.
        if found=$(printf '%s\n' "$files" | grep -v '/share/doc/[^/]*/html/' | grep -iE "$standin_files"); then
            found=$(printf '%s\n' "$found" | paste -s -d ' ' -)
            fail "production package $name carries stand-in files: $found"
        fi
        ;;
    esac
done
[ "$n" -gt 0 ] || fail "no package in $packages"
