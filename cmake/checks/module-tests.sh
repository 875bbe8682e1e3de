#!/usr/bin/env bash
# consumer/module, a host module on the application's platform with its
# tests on the stand-in in one project, against the package under PREFIX:
#   module-tests.sh native|wine SOURCE_DIR PREFIX OUT [CMAKE_ARG...]
# A copy of the stand-in's libraries in OUT/platform plays the application's
# platform (DocumentSystem_PLATFORM_ROOT). In both orders of the two
# find_package calls, and with the stand-in linked through a test-support
# library (the test target marked DocumentSystem_STANDIN), the module's
# program must load the platform from
# there and the tests the stand-in from PREFIX, each run with no library
# path; a tests' call with another root must stop the configure with the
# reason. native: the loader's choice is read with ldd. wine: a cross
# build for Windows, the package found as DocumentSystem_DIR; each
# program's copy step ($<TARGET_RUNTIME_DLLS>) must copy the right
# KELM_Om.dll beside it, and it runs under Wine with no WINEPATH.
set -euo pipefail
mode=$1 source=$2 prefix=$3 out=$4
shift 4
fail() { echo "module-tests ($mode): $*" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"
case "$mode" in
native)
    standin_om=$(find "$prefix" -name libKELM_Om.so -print -quit)
    [ -n "$standin_om" ] || fail "no stand-in libKELM_Om.so under $prefix"
    for root in platform other-platform; do
        mkdir -p "$out/$root/lib"
        cp -a "$(dirname "$standin_om")"/libKELM_*.so* "$out/$root/lib/"
    done
    platform_om=$out/platform/lib/libKELM_Om.so
    set -- -DCMAKE_PREFIX_PATH="$prefix" "$@"
    ;;
wine)
    standin_om=$prefix/bin/KELM_Om.dll
    [ -f "$standin_om" ] || fail "no stand-in KELM_Om.dll in $prefix/bin"
    implib=$(find "$prefix" -name KELM_Om.dll.a -print -quit) || fail "could not search $prefix"
    [ -n "$implib" ] || fail "no stand-in KELM_Om.dll.a under $prefix"
    implibs=$(dirname "$implib")
    for root in platform other-platform; do
        mkdir -p "$out/$root/lib" "$out/$root/bin"
        cp -a "$prefix"/bin/KELM_*.dll "$out/$root/bin/"
        cp -a "$implibs"/KELM_*.dll.a "$out/$root/lib/"
    done
    platform_om=$out/platform/bin/KELM_Om.dll
    set -- -DDocumentSystem_DIR="$prefix/lib/cmake/DocumentSystem" "$@"
    ;;
*) fail "the mode is native or wine" ;;
esac

# loaded_om PROGRAM: the KELM_Om the program gets: the loader's choice
# (native), or what the copy step copied beside it (wine).
loaded_om() {
    local listing
    if [ "$mode" = native ]; then
        listing=$(env -u LD_LIBRARY_PATH ldd "$1") || fail "ldd $1 failed"
        printf '%s\n' "$listing" | sed -n 's/^[[:space:]]*libKELM_Om\.so => \([^ ]*\) .*/\1/p'
    else
        grep '/KELM_Om\.dll$' "$2" || true
    fi
}
for order in platform-first standin-first test-support; do
    build=$out/$order
    cmake -S "$source/consumer/module" -B "$build" -DDocumentSystem_PLATFORM_ROOT="$out/platform" \
        -DMODULE_ORDER="$order" "$@" >"$build.log" 2>&1 || { cat "$build.log"; fail "$order: configuring failed"; }
    cmake --build "$build" >>"$build.log" 2>&1 || { cat "$build.log"; fail "$order: building failed"; }
    for program in "$build/tracker_app" "$build/tests/tracker_test"; do
        if [ "$mode" = native ]; then
            env -u LD_LIBRARY_PATH "$program" || fail "$order: $program failed"
        else
            (cd "$(dirname "$program")" && env -u WINEPATH "$source/cmake/wine-run.sh" "$program.exe" </dev/null) ||
                fail "$order: $program.exe failed under Wine"
        fi
    done
    app_om=$(loaded_om "$build/tracker_app" "$build/tracker_app-dlls.txt")
    test_om=$(loaded_om "$build/tests/tracker_test" "$build/tracker_test-dlls.txt")
    [ "$app_om" = "$platform_om" ] ||
        fail "$order: the module's program gets ${app_om:-no KELM_Om}, not the platform's $platform_om"
    [ "$test_om" = "$standin_om" ] ||
        fail "$order: the module's tests get ${test_om:-no KELM_Om}, not the stand-in's $standin_om"
    if [ "$mode" = native ]; then
        # The tests link the stand-in alone: the platform's folder is not in their run path.
        dynamic=$(readelf -dW "$build/tests/tracker_test") || fail "readelf could not read tracker_test"
        if printf '%s\n' "$dynamic" | grep -F "$out/platform/" >&2; then
            fail "$order: the module's tests link the platform's libraries too (above)"
        fi
    fi
    echo "module-tests ($mode): $order: the module on $app_om, its tests on $test_om"
done

# A second call with another platform root contradicts the first.
build=$out/contradiction
if cmake -S "$source/consumer/module" -B "$build" -DDocumentSystem_PLATFORM_ROOT="$out/platform" \
    -DMODULE_TESTS_ROOT="$out/other-platform" "$@" \
    >"$build.log" 2>&1; then
    fail "a tests' call with another DocumentSystem_PLATFORM_ROOT configured"
fi
tr -s ' \n' '  ' <"$build.log" | grep -qF "an earlier call of this project found it with" ||
    { cat "$build.log"; fail "the contradicting call did not say why it stopped"; }
echo "module-tests ($mode): a call with another platform root stops the configure"
