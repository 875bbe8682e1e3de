#!/bin/sh
# consumer/ against a production package, without a platform (must fail clearly) and on a separate install of the stand-in.
#   consumer.sh tgz|deb|zip SOURCE_DIR PACKAGES_DIR WORK_DIR CXX BOOST_INCLUDE_DIR
# The stand-in's own package plays the application's platform. For tgz
# and deb, pkg-config is checked the same way. zip is the Windows build:
# cross-built, run under Wine.
set -eu
kind=$1 src=$2 packages=$3 work=$4 cxx=$5 boost=$6
fail() { echo "consumer ($kind): $*" >&2; exit 1; }

# On its own line: a failed removal must not leave the last run's files to be checked.
rm -rf "$work"
mkdir -p "$work"
prod=$work/production platform=$work/platform
mkdir -p "$prod" "$platform"
# one_package FILES...: the one package a pattern matched, in $package; fails on none or several.
one_package() {
    [ "$#" -eq 1 ] || fail "several packages where one was expected: $*"
    [ -f "$1" ] || fail "no package $1"
    package=$1
}
# the_dir_of DIR NAME: the folder of the first file NAME under DIR, in $found_dir; fails if there is none.
the_dir_of() {
    found=$(find "$1" -name "$2" -print -quit) || fail "could not search $1 for $2"
    [ -n "$found" ] || fail "no $2 under $1"
    found_dir=$(dirname "$found")
}
case $kind in
tgz)
    one_package "$packages"/DocumentSystem-[0-9]*.tar.gz
    tar -xzf "$package" -C "$prod" --strip-components=1
    one_package "$packages"/DocumentSystem-StandIn-*.tar.gz
    tar -xzf "$package" -C "$platform" --strip-components=1
    ;;
deb)
    one_package "$packages"/libdocumentsystem1_*.deb
    dpkg-deb -x "$package" "$work/production-root"
    one_package "$packages"/libdocumentsystem-dev_*.deb
    dpkg-deb -x "$package" "$work/production-root"
    one_package "$packages"/libdocumentsystem-standin_*.deb
    dpkg-deb -x "$package" "$work/platform-root"
    prod=$work/production-root/usr platform=$work/platform-root/usr
    ;;
zip)
    one_package "$packages"/DocumentSystem-[0-9]*.zip
    (cd "$prod" && unzip -q "$package" && mv ./*/* . )
    one_package "$packages"/DocumentSystem-StandIn-*.zip
    (cd "$platform" && unzip -q "$package" && mv ./*/* . )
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
# configure NAME CMAKE_ARGS...: configures consumer/ in WORK/NAME, output in WORK/NAME.log,
# cmake's exit status in $configure_status. Called on its own line, so set -e holds inside it.
configure() {
    name=$1
    shift
    configure_status=0
    cmake -S "$src/consumer" -B "$work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >"$work/$name.log" 2>&1 ||
        configure_status=$?
}
expect_refusal() {  # expect_refusal NAME MESSAGE CMAKE_ARGS...: configuring must fail with MESSAGE
    name=$1 message=$2
    shift 2
    configure "$name" "$@"
    [ "$configure_status" -ne 0 ] || fail "configured ($name); expected a refusal: $message"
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
if [ "$kind" = zip ]; then
    # A cross build without DocumentSystem_BOOST_INCLUDE_DIR: told how to give Boost's headers.
    expect_refusal no-boost "a cross build finds no Boost CMake package for its target: set DocumentSystem_BOOST_INCLUDE_DIR" \
        -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-i686.cmake" -DDocumentSystem_DIR="$prod/lib/cmake/DocumentSystem" \
        -DCONSUMER_WITH_STANDIN=OFF -DDocumentSystem_PLATFORM_ROOT="$platform"
fi

# Another Boost version than the library's: refused with the reason.
fake_boost=$work/boost-1.99/boost
mkdir -p "$fake_boost"
printf '#define BOOST_VERSION 109900\n#define BOOST_LIB_VERSION "1_99"\n' >"$fake_boost/version.hpp"
if [ "$kind" = zip ]; then
    expect_refusal other-boost "this project finds Boost 1.99" \
        -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-i686.cmake" \
        -DDocumentSystem_DIR="$prod/lib/cmake/DocumentSystem" -DDocumentSystem_BOOST_INCLUDE_DIR="$work/boost-1.99" \
        -DCONSUMER_WITH_STANDIN=OFF -DDocumentSystem_PLATFORM_ROOT="$platform"
else
    expect_refusal other-boost "this project finds Boost 1.99" \
        "$@" -DDocumentSystem_BOOST_INCLUDE_DIR="$work/boost-1.99" \
        -DCONSUMER_WITH_STANDIN=OFF -DDocumentSystem_PLATFORM_ROOT="$platform"
    # The header refuses it at compile time too.
    if out=$("$cxx" -std=c++17 -fsyntax-only -I"$work/boost-1.99" -I"$boost" -I"$prod/include/DocumentSystem" \
        -I"$platform/include/DocumentSystem/standin" -I"$platform/include/DocumentSystem/platform" \
        "$src/consumer/main.cpp" 2>&1); then
        fail "the header compiled with Boost 1.99"
    fi
    case $out in
    *"; a program that includes its header must use that Boost version"*)
        echo "consumer ($kind): the header refuses Boost 1.99 at compile time" ;;
    *) fail "the header failed on Boost 1.99 without saying why: $out" ;;
    esac
fi

# OPTIONAL_COMPONENTS StandIn without the stand-in: the application's platform.
configure optional-standin "$@" -DCONSUMER_WITH_STANDIN=OPTIONAL -DDocumentSystem_PLATFORM_ROOT="$platform"
[ "$configure_status" -eq 0 ] ||
    { cat "$work/optional-standin.log"; fail "OPTIONAL_COMPONENTS StandIn failed without the stand-in"; }

# A separate install of the stand-in as the platform: links and runs. On
# Linux, linked with --as-needed as some distributions' compilers do, and
# run with no library path.
if [ "$kind" = zip ]; then
    configure on-platform "$@" -DCONSUMER_WITH_STANDIN=OFF -DDocumentSystem_PLATFORM_ROOT="$platform"
else
    configure on-platform "$@" -DCONSUMER_WITH_STANDIN=OFF -DDocumentSystem_PLATFORM_ROOT="$platform" \
        -DCMAKE_EXE_LINKER_FLAGS=-Wl,--as-needed
fi
[ "$configure_status" -eq 0 ] ||
    { cat "$work/on-platform.log"; fail "configuring against the platform in $platform failed"; }
cmake --build "$work/on-platform" >"$work/on-platform-build.log" 2>&1 ||
    { cat "$work/on-platform-build.log"; fail "building against the platform in $platform failed"; }
if [ "$kind" = zip ]; then
    # With no WINEPATH: the consumer's copy step ($<TARGET_RUNTIME_DLLS>)
    # put the library's DLL, the platform's and the compiler's runtime
    # DLLs beside it.
    env -u WINEPATH "$src/cmake/wine-run.sh" "$work/on-platform/consumer.exe" </dev/null ||
        fail "consumer.exe failed under Wine with the DLLs its copy step put beside it"
    exit 0
fi
the_dir_of "$prod/lib" 'libDocumentSystem.so.*'
libdir=$found_dir
the_dir_of "$platform/lib" libKELM_Om.so
platformlib=$found_dir
# The program's run path finds the library and the platform.
env -u LD_LIBRARY_PATH "$work/on-platform/consumer" || fail "the consumer failed on the platform with no LD_LIBRARY_PATH"

# Both in one prefix, as a host's tests install them: the StandIn component.
merged=$work/merged
mkdir -p "$merged"
cp -a "$prod/." "$platform/." "$merged/"
shift $#
set -- -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$merged"
configure with-standin "$@"
[ "$configure_status" -eq 0 ] || { cat "$work/with-standin.log"; fail "configuring with the StandIn component failed"; }
cmake --build "$work/with-standin" >"$work/with-standin-build.log" 2>&1 ||
    { cat "$work/with-standin-build.log"; fail "building with the StandIn component failed"; }
env -u LD_LIBRARY_PATH "$work/with-standin/consumer" || fail "the consumer failed on the StandIn component with no LD_LIBRARY_PATH"

# pkg-config: the platform's module is required, and the stand-in's plays it.
the_dir_of "$prod/lib" DocumentSystem.pc
pcdir=$found_dir
if out=$(PKG_CONFIG_PATH="$pcdir" PKG_CONFIG_LIBDIR=/nonexistent pkg-config --libs DocumentSystem 2>&1); then
    fail "pkg-config --libs DocumentSystem succeeded without the platform: $out"
fi
case $out in
*DocumentSystemPlatform*)
    reason=$(printf '%s\n' "$out" | tail -n 1)
    echo "consumer ($kind): pkg-config refused: $reason"
    ;;
*) fail "pkg-config failed without naming DocumentSystemPlatform: $out" ;;
esac
the_dir_of "$platform/lib" DocumentSystemPlatform.pc
platformpc=$found_dir
set --
if [ "$kind" = deb ]; then
    # The Debian packages' prefix is /usr itself, so that pkg-config's
    # paths are plain; here, unpacked, it is told where /usr is.
    for pc in "$pcdir/DocumentSystem.pc" "$platformpc/DocumentSystemPlatform.pc"; do
        grep -qx 'prefix=/usr' "$pc" || fail "$pc does not set prefix=/usr"
    done
    set -- --define-variable=prefix="$merged"
fi
flags=$(PKG_CONFIG_PATH="$pcdir:$platformpc" PKG_CONFIG_LIBDIR=/nonexistent pkg-config "$@" --cflags --libs DocumentSystem) ||
    fail "pkg-config --cflags --libs DocumentSystem failed with the platform's module"
# shellcheck disable=SC2086 # the flags are words
"$cxx" -std=c++17 -I"$boost" "$src/consumer/main.cpp" $flags -o "$work/pkg-config-consumer" ||
    fail "the consumer did not build with pkg-config's flags: $flags"
# pkg-config gives no run path: the program's library path names both folders.
LD_LIBRARY_PATH="$libdir:$platformlib" "$work/pkg-config-consumer" || fail "the pkg-config consumer failed"
