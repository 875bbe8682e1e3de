#!/bin/sh
# README.md's Layout section names every folder at the top of the source tree, and every path it names exists.
#   readme-layout.sh SOURCE_DIR
# The folders are those Git tracks files in (or, outside a Git checkout,
# every folder but build/); each must be named as `FOLDER/` in the
# section. Each path in backquotes there that holds a slash must exist.
set -eu
src=$1
fail() { echo "readme-layout: $*" >&2; exit 1; }
readme=$src/README.md
layout=$(awk '/^## Layout$/ { on = 1; next } on && /^## / { exit } on' "$readme") ||
    fail "could not read $readme"
[ -n "$layout" ] || fail "$readme has no section ## Layout"
if tracked=$(git -C "$src" ls-files 2>/dev/null) && [ -n "$tracked" ]; then
    folders=$(printf '%s\n' "$tracked" | sed -n 's|^\([^/]*\)/.*|\1|p' | sort -u)
else
    folders=$(cd "$src" && find . -mindepth 1 -maxdepth 1 -type d ! -name build ! -name .git | sed 's|^\./||' | sort)
fi
n=0
for folder in $folders; do
    n=$((n + 1))
    printf '%s\n' "$layout" | grep -qF "\`$folder/\`" || fail "the Layout section of $readme does not name $folder/"
done
# shellcheck disable=SC2016 # the backquotes are the Markdown's, not the shell's
paths=$(printf '%s\n' "$layout" | grep -oE '`[^` ]*/[^` ]*`' | tr -d '`' | sort -u) || paths=""
for path in $paths; do
    [ -e "$src/$path" ] || fail "the Layout section of $readme names $path, which does not exist"
done
echo "readme-layout: the Layout section names all $n top-level folders, and each path it names exists"
