#!/usr/bin/env bash
# A reconfigure with another DocumentSystem_PLATFORM_ROOT finds the new
# root's libraries, and a root that is not a folder is refused by name:
#   platform-root.sh SOURCE_DIR PREFIX OUT [CMAKE_ARG...]
# consumer/module is built against the package under PREFIX on a copy of
# the stand-in's libraries in OUT/first, then reconfigured on OUT/second;
# its program must then load the second root's libKELM_Om.so.
set -euo pipefail
source=$1 prefix=$2 out=$3
shift 3
fail() { echo "platform-root: $*" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"
standin_om=$(find "$prefix" -name libKELM_Om.so -print -quit)
[ -n "$standin_om" ] || fail "no stand-in libKELM_Om.so under $prefix"
for root in first second; do
    mkdir -p "$out/$root/lib"
    cp -a "$(dirname "$standin_om")"/libKELM_*.so* "$out/$root/lib/"
done
build=$out/build
for root in first second; do
    cmake -S "$source/consumer/module" -B "$build" -DCMAKE_PREFIX_PATH="$prefix" \
        -DDocumentSystem_PLATFORM_ROOT="$out/$root" "$@" >"$out/$root.log" 2>&1 ||
        { cat "$out/$root.log"; fail "configuring on $root failed"; }
    cmake --build "$build" >>"$out/$root.log" 2>&1 || { cat "$out/$root.log"; fail "building on $root failed"; }
    cached=$(sed -n 's/^DocumentSystem_KELM_Om_LIBRARY:FILEPATH=//p' "$build/CMakeCache.txt")
    [ "$cached" = "$out/$root/lib/libKELM_Om.so" ] ||
        fail "on $root the cache holds DocumentSystem_KELM_Om_LIBRARY=$cached"
    listing=$(env -u LD_LIBRARY_PATH ldd "$build/tracker_app") || fail "ldd failed"
    loaded=$(printf '%s\n' "$listing" | sed -n 's/^[[:space:]]*libKELM_Om\.so => \([^ ]*\) .*/\1/p')
    [ "$loaded" = "$out/$root/lib/libKELM_Om.so" ] || fail "on $root the program loads ${loaded:-nothing}"
    env -u LD_LIBRARY_PATH "$build/tracker_app" || fail "tracker_app failed on $root"
    echo "platform-root: on $root the program loads $loaded"
done

# A root that is not a folder.
if cmake -S "$source/consumer/module" -B "$out/missing" -DCMAKE_PREFIX_PATH="$prefix" \
    -DDocumentSystem_PLATFORM_ROOT="$out/no-such-folder" "$@" >"$out/missing.log" 2>&1; then
    fail "a root that is not a folder configured"
fi
# CMake wraps the message: compared as one line.
tr -s ' \n' '  ' <"$out/missing.log" | grep -qF "DocumentSystem_PLATFORM_ROOT=$out/no-such-folder is not a folder" ||
    { cat "$out/missing.log"; fail "a root that is not a folder was not named as such"; }
echo "platform-root: a root that is not a folder is refused"
