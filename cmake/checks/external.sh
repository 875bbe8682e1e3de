#!/usr/bin/env bash
# The library built with DS_PLATFORM=external against an install of the
# stand-in made elsewhere (its StandIn component), as against the
# application's own platform; it must build no stand-in. Then the stand-in
# and that build's Runtime and Development are installed into one prefix
# for the consumer:
#   external.sh SOURCE_DIR BUILD_DIR WORK_DIR [CMAKE_ARG...]
# WORK_DIR/platform is the stand-in's install, WORK_DIR/build the external
# build, WORK_DIR/prefix the prefix.
set -euo pipefail
source=$1 build=$2 work=$3
shift 3
platform=$work/platform dir=$work/build prefix=$work/prefix
rm -rf "$work"
cmake --install "$build" --prefix "$platform" --component StandIn
cmake -S "$source" -B "$dir" -DDS_PLATFORM=external -DDS_PLATFORM_ROOT="$platform" "$@"
cmake --build "$dir"
shopt -s nullglob
built=("$dir"/lib/libKELM_* "$dir"/bin/KELM_*)
if [ "${#built[@]}" != 0 ]; then
    echo "external: DS_PLATFORM=external built a stand-in: ${built[*]}" >&2
    exit 1
fi
# A reconfigure with another DS_PLATFORM_ROOT finds that root's libraries,
# and one back finds the first's again (not the cached paths).
cp -a "$platform" "$work/platform2"
for root in "$work/platform2" "$platform"; do
    cmake -S "$source" -B "$dir" -DDS_PLATFORM_ROOT="$root" >"$work/reconfigure.log" 2>&1 ||
        { cat "$work/reconfigure.log"; echo "external: reconfiguring with DS_PLATFORM_ROOT=$root failed" >&2; exit 1; }
    cached=$(sed -n 's/^DS_KELM_Om_LIBRARY:FILEPATH=//p' "$dir/CMakeCache.txt")
    case $cached in
    "$root"/*) echo "external: with DS_PLATFORM_ROOT=$root the cache holds $cached" ;;
    *)
        echo "external: with DS_PLATFORM_ROOT=$root the cache still holds DS_KELM_Om_LIBRARY=$cached" >&2
        exit 1
        ;;
    esac
done
cmake --build "$dir"
cmake --install "$build" --prefix "$prefix" --component StandIn
for component in Runtime Development; do
    cmake --install "$dir" --prefix "$prefix" --component "$component"
done
echo "external: built on the platform in $platform, installed into $prefix"
