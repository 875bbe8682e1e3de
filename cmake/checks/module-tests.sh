#!/usr/bin/env bash
# consumer/module, a host module on the application's platform with its
# tests on the stand-in in one project, against the package under PREFIX:
#   module-tests.sh SOURCE_DIR PREFIX OUT [CMAKE_ARG...]
# A copy of the stand-in's libraries in OUT/platform plays the application's
# platform (DocumentSystem_PLATFORM_ROOT). In both orders of the two
# find_package calls, the module's program must load the platform from
# there and the tests the stand-in from PREFIX, each run with no
# LD_LIBRARY_PATH; a tests' call with another root must stop the configure
# with the reason.
set -euo pipefail
source=$1 prefix=$2 out=$3
shift 3
fail() { echo "module-tests: $*" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"
standin_om=$(find "$prefix" -name libKELM_Om.so -print -quit)
[ -n "$standin_om" ] || fail "no stand-in libKELM_Om.so under $prefix"
standin_lib=$(dirname "$standin_om")
for root in platform other-platform; do
    mkdir -p "$out/$root/lib"
    cp -a "$standin_lib"/libKELM_*.so* "$out/$root/lib/"
done

# loaded_om PROGRAM: the libKELM_Om.so the loader gives PROGRAM.
loaded_om() {
    local listing
    listing=$(env -u LD_LIBRARY_PATH ldd "$1") || fail "ldd $1 failed"
    printf '%s\n' "$listing" | sed -n 's/^[[:space:]]*libKELM_Om\.so => \([^ ]*\) .*/\1/p'
}

for order in platform-first standin-first; do
    build=$out/$order
    cmake -S "$source/consumer/module" -B "$build" -DCMAKE_PREFIX_PATH="$prefix" \
        -DDocumentSystem_PLATFORM_ROOT="$out/platform" -DMODULE_ORDER="$order" "$@" >"$build.log" 2>&1 ||
        { cat "$build.log"; fail "$order: configuring failed"; }
    cmake --build "$build" >>"$build.log" 2>&1 || { cat "$build.log"; fail "$order: building failed"; }
    env -u LD_LIBRARY_PATH "$build/tracker_app" || fail "$order: tracker_app failed"
    env -u LD_LIBRARY_PATH "$build/tests/tracker_test" || fail "$order: tracker_test failed"
    app_om=$(loaded_om "$build/tracker_app")
    test_om=$(loaded_om "$build/tests/tracker_test")
    [ "$app_om" = "$out/platform/lib/libKELM_Om.so" ] ||
        fail "$order: the module's program loads ${app_om:-no libKELM_Om.so}, not the platform's"
    [ "$test_om" = "$standin_om" ] ||
        fail "$order: the module's tests load ${test_om:-no libKELM_Om.so}, not the stand-in's $standin_om"
    echo "module-tests: $order: the module on $app_om, its tests on $test_om"
done

# A second call with another platform root contradicts the first.
build=$out/contradiction
if cmake -S "$source/consumer/module" -B "$build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DDocumentSystem_PLATFORM_ROOT="$out/platform" -DMODULE_TESTS_ROOT="$out/other-platform" "$@" \
    >"$build.log" 2>&1; then
    fail "a tests' call with another DocumentSystem_PLATFORM_ROOT configured"
fi
tr -s ' \n' '  ' <"$build.log" | grep -qF "an earlier call of this project found it with" ||
    { cat "$build.log"; fail "the contradicting call did not say why it stopped"; }
echo "module-tests: a call with another platform root stops the configure"
