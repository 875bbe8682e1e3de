#!/bin/sh
# The Debian packages' programs and libraries are hardened as Debian builds its own.
#   hardening.sh DEB_TREE UNPACKED_DIR
# DEB_TREE is the build tree the Debian packages are installed from: every
# compile in its compile_commands.json must fortify (-D_FORTIFY_SOURCE=2,
# optimised) and protect the stack (-fstack-protector-strong). Every ELF
# file under UNPACKED_DIR (the packages unpacked) must be read-only after
# relocation (GNU_RELRO), bound at load (BIND_NOW), and call the stack
# protector; one at least must call a fortified function (__*_chk), since
# only calls whose buffer sizes the compiler knows are fortified.
set -eu
tree=$1 unpacked=$2
fail() { echo "hardening: $*" >&2; exit 1; }
commands=$tree/compile_commands.json
[ -f "$commands" ] || fail "no $commands"
compiles=$(grep -c '"command":' "$commands") || fail "no compile command in $commands"
for flag in '-D_FORTIFY_SOURCE=2' '-fstack-protector-strong' '-O[123s]'; do
    lacking=$(grep '"command":' "$commands" | grep -cv -- " $flag ") || true
    [ "$lacking" = 0 ] || fail "$lacking of $compiles compiles in $commands lack $flag"
done
elves=$(find "$unpacked" -type f \( -name '*.so*' -o -path '*/bin/*' \)) || fail "could not list $unpacked"
n=0 fortified=0
for file in $elves; do
    head -c 4 "$file" | grep -q 'ELF' || continue
    n=$((n + 1))
    headers=$(readelf -lW "$file") || fail "readelf could not read $file"
    dynamic=$(readelf -dW "$file") || fail "readelf could not read $file"
    symbols=$(readelf --dyn-syms -W "$file") || fail "readelf could not read $file"
    printf '%s\n' "$headers" | grep -q 'GNU_RELRO' || fail "$file has no RELRO segment"
    printf '%s\n' "$dynamic" | grep -qE 'BIND_NOW|Flags:.* NOW' || fail "$file is not bound at load (bind-now)"
    printf '%s\n' "$symbols" | grep -q ' __stack_chk_fail' || fail "$file calls no stack protector"
    if printf '%s\n' "$symbols" | grep -qE ' __[a-z]+_chk(@|$)'; then
        fortified=$((fortified + 1))
    fi
    echo "hardening: $file: RELRO, bind-now, stack protector"
done
[ "$n" -gt 0 ] || fail "no program or library under $unpacked"
[ "$fortified" -gt 0 ] || fail "none of the $n files calls a fortified function"
echo "hardening: $compiles compiles fortified and stack-protected; $n files hardened, $fortified with fortified calls"
