#!/usr/bin/env bash
# consumer/, a host project, built against the DocumentSystem package
# installed or unpacked under PREFIX, and run:
#   consumer.sh native|wine SOURCE_DIR PREFIX OUT [CMAKE_ARG...]
# native: found through CMAKE_PREFIX_PATH, run here with no
# LD_LIBRARY_PATH. wine: a cross build
# for Windows (its toolchain file among the CMAKE_ARGs), the package found
# as DocumentSystem_DIR, run under Wine with no WINEPATH: its copy step
# put the library's DLLs, the stand-in's and the compiler's beside it.
set -euo pipefail
mode=$1 source=$2 prefix=$3 out=$4
shift 4
rm -rf "$out"
case "$mode" in
native)
    cmake -S "$source/consumer" -B "$out" -DCMAKE_PREFIX_PATH="$prefix" "$@"
    cmake --build "$out"
    # With no library path: the run path CMake gives the program finds the
    # library and the platform, which the package links into the program.
    env -u LD_LIBRARY_PATH "$out/consumer"
    ;;
wine)
    cmake -S "$source/consumer" -B "$out" -DDocumentSystem_DIR="$prefix/lib/cmake/DocumentSystem" "$@"
    cmake --build "$out"
    # With no WINEPATH: the program's copy step ($<TARGET_RUNTIME_DLLS>) put
    # every DLL it needs beside it.
    env -u WINEPATH "$source/cmake/wine-run.sh" "$out/consumer.exe"
    ;;
*)
    echo "consumer: the mode is native or wine, not $mode" >&2
    exit 2
    ;;
esac
