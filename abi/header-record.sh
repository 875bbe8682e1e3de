#!/bin/sh
# Writes the vtables and enumerators of the public header as the compiler sees them, for the layout record.
#   header-record.sh CLASS_DUMP OBJECT OBJDUMP
# CLASS_DUMP is what -fdump-lang-class wrote for abi/HeaderRecord.cpp and
# OBJECT the object it was compiled to, with its debug information. The
# lines are those of the library's own classes (namespace TALVOR::KELM::Ds
# and the template Impl), with the namespace left out:
#   size CLASS N align M         the size and alignment of every class
#   vtable CLASS slot N ENTRY    every slot, in order, as the target lays it out
#   enum ENUM size N             the size of every enum
#   enum ENUM NAME VALUE         every enumerator, in declaration order
#   member CLASS NAME offset N   every data member of a class, at its offset
#   virtual CLASS slot N SYMBOL  every virtual function but a destructor, by its
#                                mangled name (the vtable lines name overloads alike)
set -eu
dump=$1 object=$2 objdump=$3
fail() { echo "abi (header record): $*" >&2; exit 1; }
[ -s "$dump" ] || fail "no class dump $dump"
own='^(TALVOR::KELM::Ds::|Impl<)'
# A block "Class CLASS" with a line "   size=N align=M"; a block "Vtable
# for CLASS", a line "NAME: N entries", then one line "OFFSET
# (int (*)(...))ENTRY" per slot up to a blank line.
awk -v own="$own" '
    function short(text) { gsub(/TALVOR::KELM::Ds::/, "", text); return text }
    /^Class / { class = substr($0, 7); sized = class ~ own; next }
    sized && /^   size=[0-9]+ align=[0-9]+$/ {
        sub(/size=/, "", $1); sub(/align=/, "", $2)
        printf "size %s %s align %s\n", short(class), $1, $2
        sized = 0
        next
    }
    /^Vtable for / { name = substr($0, 12); on = name ~ own; slot = -1; seen++; next }
    on && slot < 0 && / entries$/ { slot = 0; next }
    on && slot >= 0 && NF == 0 { on = 0; next }
    on && slot >= 0 {
        entry = $0
        sub(/^[0-9]+[ \t]+/, "", entry)
        sub(/^\(int \(\*\)\(\.\.\.\)\)/, "", entry)
        printf "vtable %s slot %d %s\n", short(name), slot++, short(entry)
    }
    END { if (!seen) exit 1 }' "$dump" || fail "$dump holds no vtable"
# The debug information: one entry per line "<DEPTH><OFFSET>: Abbrev Number:
# N (DW_TAG_...)", its attributes on the lines after it. An enumerator's
# scope is the names of the entries above it.
info=$("$objdump" --dwarf=info "$object") || fail "$objdump could not read $object"
printf '%s\n' "$info" | awk -v own="$own" '
    function field(line) {
        sub(/^[^:]*:[ \t]*/, "", line)
        sub(/^\(indirect [^)]*\):[ \t]*/, "", line)
        return line
    }
    # The qualified name of the entry at depth d.
    function qualified(d,   scope, i) {
        scope = ""
        for (i = 1; i < d; i++)
            if (tags[i] ~ /^DW_TAG_(namespace|class_type|structure_type|union_type)$/ && names[i] != "")
                scope = scope names[i] "::"
        return scope names[d]
    }
    # Called at the first enumerator of the enum at depth d, its attributes read.
    function opened(d,   scope) {
        scope = qualified(d)
        printing[d] = scope ~ own && !(scope in done)
        if (!printing[d]) return
        done[scope] = 1
        enums[d] = scope
        gsub(/TALVOR::KELM::Ds::/, "", enums[d])
        printf "enum %s size %s\n", enums[d], sizes[d]
        count++
    }
    /^ *<[0-9]+><[0-9a-f]+>: Abbrev Number:/ {
        depth = substr($1, 2) + 0
        tag = ($NF ~ /^\(DW_TAG_/) ? substr($NF, 2, length($NF) - 2) : ""
        tags[depth] = tag; names[depth] = ""; sizes[depth] = ""; linkage[depth] = ""
        printing[depth] = 0; first[depth] = 1
        if (tag == "DW_TAG_enumerator" && tags[depth - 1] == "DW_TAG_enumeration_type" && first[depth - 1]) {
            first[depth - 1] = 0
            opened(depth - 1)
        }
        next
    }
    $2 == "DW_AT_name" { names[depth] = field($0); next }
    $2 == "DW_AT_byte_size" { sizes[depth] = field($0); next }
    # A data member of a class of the library: its offset.
    $2 ~ /^DW_AT_data_member_location:?$/ && tag == "DW_TAG_member" &&
            tags[depth - 1] ~ /^DW_TAG_(class_type|structure_type|union_type)$/ {
        owner = qualified(depth - 1)
        if (owner ~ own && !((owner "::" names[depth]) in placed)) {
            placed[owner "::" names[depth]] = 1
            gsub(/TALVOR::KELM::Ds::/, "", owner)
            printf "member %s %s offset %s\n", owner, names[depth], field($0)
        }
        next
    }
    $2 ~ /^DW_AT_linkage_name:?$/ { linkage[depth] = field($0); next }
    # A virtual function of a class of the library: its slot by its mangled
    # name, which tells overloads apart (destructors have no such slot).
    $2 ~ /^DW_AT_vtable_elem_location:?$/ && tag == "DW_TAG_subprogram" &&
            tags[depth - 1] ~ /^DW_TAG_(class_type|structure_type|union_type)$/ {
        owner = qualified(depth - 1)
        if (owner ~ own) {
            slot = $0
            if (sub(/.*\(DW_OP_constu: /, "", slot) && sub(/\).*/, "", slot)) slot += 2
            else slot = field($0)
            gsub(/TALVOR::KELM::Ds::/, "", owner)
            printf "virtual %s slot %s %s\n", owner, slot, linkage[depth]
        }
        next
    }
    $2 == "DW_AT_const_value" && tag == "DW_TAG_enumerator" && printing[depth - 1] {
        printf "enum %s %s %s\n", enums[depth - 1], names[depth], field($0)
    }
    END { if (!count) exit 1 }' || fail "the debug information of $object holds no enum of the library"
