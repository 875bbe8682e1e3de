#!/usr/bin/env bash
# CPack's packages of a build, made afresh in its folder packages/ (a
# .tar.gz and .deb files for Linux, a ZIP for Windows), and listed:
#   package.sh BUILD_DIR
# cpack is the one on PATH, as a user's; a warning of its fails the check.
set -euo pipefail
build=$1 out=$1/packages
rm -rf "$out"
log=$build/package.log
status=0
(cd "$build" && cpack --config CPackConfig.cmake -B "$out") >"$log" 2>&1 || status=$?
cat "$log"
if [ "$status" != 0 ]; then
    echo "package: cpack failed (exit $status)" >&2
    exit 1
fi
# Warnings are errors here too (CPack's own, such as a library without a
# SONAME), but for the one the Runtime package's settings ask for: CPack
# warns that the postinst and postrm named in debian/no-maintainer-scripts/
# (so that it writes none of its own) do not exist, and adds none.
warnings=$(awk '
    /^CPack Warning: Adding file to tar:$/ { held = $0; next }
    held != "" && /^#top level directory:/ { held = held "\n" $0; next }
    held != "" && /^#missing file: .*\/debian\/no-maintainer-scripts\/post(inst|rm)$/ { held = ""; next }
    held != "" { print held; held = "" }
    { print }' "$log")
if printf '%s\n' "$warnings" | grep -q 'CMake Warning\|CPack Warning'; then
    echo "package: cpack warned (above)" >&2
    exit 1
fi
shopt -s nullglob
packages=("$out"/*.tar.gz "$out"/*.zip "$out"/*.deb "$out"/*.ddeb)
if [ "${#packages[@]}" = 0 ]; then
    echo "package: cpack made no package in $out" >&2
    exit 1
fi
printf 'package: %s\n' "${packages[@]}"
