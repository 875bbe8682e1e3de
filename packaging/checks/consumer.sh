#!/bin/sh
# consumer/ against a production package, without a platform (must fail clearly) and on a separate install of the stand-in.
#   consumer.sh tgz|deb|zip SOURCE_DIR PACKAGES_DIR WORK_DIR CXX BOOST_INCLUDE_DIR
# The stand-in's own package plays the application's platform. For tgz
# and deb, pkg-config is checked the same way. zip is the Windows build:
# cross-built, run under Wine.
set -eu
kind=$1 src=$2 packages=$3 work=$4 cxx=$5 boost=$6
fail() { echo "consumer ($kind): $*" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work"
prod=$work/production platform=$work/platform
mkdir -p "$prod" "$platform"
case $kind in
tgz)
    tar -xzf "$(ls "$packages"/DocumentSystem-[0-9]*.tar.gz)" -C "$prod" --strip-components=1
    tar -xzf "$(ls "$packages"/DocumentSystem-StandIn-*.tar.gz)" -C "$platform" --strip-components=1
    ;;
deb)
    for deb in "$packages"/libdocumentsystem1_*.deb "$packages"/libdocumentsystem-dev_*.deb; do
        dpkg-deb -x "$deb" "$work/production-root"
    done
    dpkg-deb -x "$(ls "$packages"/libdocumentsystem-standin_*.deb)" "$work/platform-root"
    prod=$work/production-root/usr platform=$work/platform-root/usr
    ;;
zip)
    (cd "$prod" && unzip -q "$(ls "$packages"/DocumentSystem-[0-9]*.zip)" && mv ./*/* . )
    (cd "$platform" && unzip -q "$(ls "$packages"/DocumentSystem-StandIn-*.zip)" && mv ./*/* . )
    ;;
*) fail "unknown kind $kind (tgz, deb or zip)" ;;
esac

if [ "$kind" = zip ]; then
    # The project's own quiet Wine prefix, as cmake/wine-run.sh uses it.
    WINEPREFIX=${WINEPREFIX:-${DS_WINEPREFIX:-$src/build/wine-prefix}} WINEARCH=win32 WINEDEBUG=-all
    export WINEPREFIX WINEARCH WINEDEBUG
    set -- -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-i686.cmake" \
        -DDocumentSystem_DIR="$prod/lib/cmake/DocumentSystem" -DDocumentSystem_BOOST_INCLUDE_DIR="$boost"
else
    set -- -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prod"
fi
configure() {  # configure NAME CMAKE_ARGS...: configures consumer/ in WORK/NAME, output in WORK/NAME.log
    name=$1
    shift
    cmake -S "$src/consumer" -B "$work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >"$work/$name.log" 2>&1
}
expect_refusal() {  # expect_refusal NAME MESSAGE CMAKE_ARGS...: configuring must fail with MESSAGE
    name=$1 message=$2
    shift 2
    if configure "$name" "$@"; then
        fail "configured without the platform ($name); expected: $message"
    fi
    # CMake wraps the message's lines: compare with the line breaks joined.
    if ! tr '\n' ' ' <"$work/$name.log" | tr -s ' ' | grep -qF "$message"; then
        cat "$work/$name.log"
        fail "configuring $name failed without saying: $message"
    fi
    echo "consumer ($kind): $name refused at configure time: $message"
}

# No platform: the package says what is missing and how to point at it.
expect_refusal no-platform "not found: KELM_Om, KELM_Core, KELM_Base. Set DocumentSystem_PLATFORM_ROOT" \
    "$@" -DCONSUMER_WITH_STANDIN=OFF
expect_refusal no-standin "the StandIn component is not installed" "$@"

# A separate install of the stand-in as the platform: links and runs.
configure on-platform "$@" -DCONSUMER_WITH_STANDIN=OFF -DDocumentSystem_PLATFORM_ROOT="$platform" ||
    { cat "$work/on-platform.log"; fail "configuring against the platform in $platform failed"; }
cmake --build "$work/on-platform" >"$work/on-platform-build.log" 2>&1 ||
    { cat "$work/on-platform-build.log"; fail "building against the platform in $platform failed"; }
if [ "$kind" = zip ]; then
    WINEPATH="$(winepath -w "$prod/bin");$(winepath -w "$platform/bin")" \
        "$src/cmake/wine-run.sh" "$work/on-platform/consumer.exe" </dev/null || fail "consumer.exe failed under Wine"
    exit 0
fi
libdir=$(dirname "$(find "$prod/lib" -name 'libDocumentSystem.so.*' -print -quit)")
platformlib=$(dirname "$(find "$platform/lib" -name 'libKELM_Om.so' -print -quit)")
# The application's own library path finds its platform at run time.
LD_LIBRARY_PATH="$platformlib" "$work/on-platform/consumer" || fail "the consumer failed on the platform"

# Both in one prefix, as a host's tests install them: the StandIn component.
merged=$work/merged
mkdir -p "$merged"
cp -a "$prod/." "$platform/." "$merged/"
shift $#
set -- -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$merged"
configure with-standin "$@" || { cat "$work/with-standin.log"; fail "configuring with the StandIn component failed"; }
cmake --build "$work/with-standin" >"$work/with-standin-build.log" 2>&1 ||
    { cat "$work/with-standin-build.log"; fail "building with the StandIn component failed"; }
LD_LIBRARY_PATH="$platformlib" "$work/with-standin/consumer" || fail "the consumer failed on the StandIn component"

# pkg-config: the platform's module is required, and the stand-in's plays it.
pcdir=$(dirname "$(find "$prod/lib" -name DocumentSystem.pc)")
if out=$(PKG_CONFIG_PATH="$pcdir" PKG_CONFIG_LIBDIR=/nonexistent pkg-config --libs DocumentSystem 2>&1); then
    fail "pkg-config --libs DocumentSystem succeeded without the platform: $out"
fi
case $out in
*DocumentSystemPlatform*) echo "consumer ($kind): pkg-config refused: $(echo "$out" | tail -1)" ;;
*) fail "pkg-config failed without naming DocumentSystemPlatform: $out" ;;
esac
platformpc=$(dirname "$(find "$platform/lib" -name DocumentSystemPlatform.pc)")
flags=$(PKG_CONFIG_PATH="$pcdir:$platformpc" PKG_CONFIG_LIBDIR=/nonexistent pkg-config --cflags --libs DocumentSystem) ||
    fail "pkg-config --cflags --libs DocumentSystem failed with the platform's module"
# shellcheck disable=SC2086 # the flags are words
"$cxx" -std=c++17 -I"$boost" "$src/consumer/main.cpp" $flags -o "$work/pkg-config-consumer" ||
    fail "the consumer did not build with pkg-config's flags: $flags"
LD_LIBRARY_PATH="$libdir:$platformlib" "$work/pkg-config-consumer" || fail "the pkg-config consumer failed"
