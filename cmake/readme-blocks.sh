#!/bin/sh
# Compiles every cpp block of README.md against the public headers:
#   readme-blocks.sh SOURCE_DIR OUT_DIR CXX GENERATED_INCLUDE_DIR
# GENERATED_INCLUDE_DIR holds the build's generated public headers
# (DsExport.h, DsConfig.h).
# Each block's #include and using lines go at file scope, the rest into the
# body of a function. Exits 1 at the first block that does not compile.
set -eu
root=$1 dir=$2 cxx=$3 generated=$4
rm -rf "$dir" && mkdir -p "$dir"
awk -v dir="$dir" '
    /^```cpp$/ { on = 1; n++; file = dir "/block" n ".cpp"
                 print "#include <cstdio>\n#include <string>\n#include <vector>\n#include \"DocumentSystem.h\"\n#include \"StandIn.h\"" > file
                 body = ""; next }
    /^```/ && on { on = 0; print "void readme_block() {\n" body "}" > file; close(file); next }
    on && /^(#include|using )/ { print > file; next }
    on { body = body $0 "\n" }' "$root/README.md"
count=0
for block in $(find "$dir" -name 'block*.cpp' | sort); do
    "$cxx" -std=c++17 -fsyntax-only -Wall -Wextra -Wno-unused-variable -Werror \
        -I"$root/include/DocumentSystem" -I"$generated" -I"$root/platform" -I"$root/standin" "$block" ||
        { echo "README code block does not compile: $block" >&2; exit 1; }
    count=$((count + 1))
done
echo "  $count README code blocks compile"
