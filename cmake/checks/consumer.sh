#!/usr/bin/env bash
# consumer/, a host project, built against the DocumentSystem package
# installed or unpacked under PREFIX, and run:
#   consumer.sh native|wine SOURCE_DIR PREFIX OUT [CMAKE_ARG...]
# native: found through CMAKE_PREFIX_PATH, run here with the platform's
# folder on the library path. wine: a cross build
# for Windows (its toolchain file among the CMAKE_ARGs), the package found
# as DocumentSystem_DIR, run under Wine with the prefix's bin/ (the
# library's DLLs, the stand-in's and the compiler's) on WINEPATH.
set -euo pipefail
mode=$1 source=$2 prefix=$3 out=$4
shift 4
rm -rf "$out"
case "$mode" in
native)
    cmake -S "$source/consumer" -B "$out" -DCMAKE_PREFIX_PATH="$prefix" "$@"
    cmake --build "$out"
    # The platform's libraries are found as an application finds its own:
    # on its library path (the stand-in's folder of the prefix).
    platform=$(find "$prefix" -name 'libKELM_Om.so' -print -quit)
    if [ -z "$platform" ]; then
        echo "consumer: no platform library (libKELM_Om.so) under $prefix" >&2
        exit 1
    fi
    LD_LIBRARY_PATH="${platform%/*}${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$out/consumer"
    ;;
wine)
    cmake -S "$source/consumer" -B "$out" -DDocumentSystem_DIR="$prefix/lib/cmake/DocumentSystem" "$@"
    cmake --build "$out"
    # Wine's drive Z: is the root folder.
    bin=$prefix/bin
    bin=Z:${bin//\//\\}
    WINEPATH="$bin" "$source/cmake/wine-run.sh" "$out/consumer.exe"
    ;;
*)
    echo "consumer: the mode is native or wine, not $mode" >&2
    exit 2
    ;;
esac
