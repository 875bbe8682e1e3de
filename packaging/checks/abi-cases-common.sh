# What the ABI cases scripts share, sourced by them: the released version
# read from the header, a released repository of the header and given
# files, fresh copies of it, commits, a raised minor version, and the
# judging of each case. The sourcing script sets src (the checkout) and
# work (the folder of the cases).
# shellcheck shell=sh
# The variables come from, and go to, the sourcing script.
# shellcheck disable=SC2034,SC2154
header=include/DocumentSystem/DocumentSystem.h
version=$(awk '/^#define DS_VERSION_(MAJOR|MINOR|PATCH) [0-9]+$/ { part[$2] = $3 }
    END { print part["DS_VERSION_MAJOR"] "." part["DS_VERSION_MINOR"] "." part["DS_VERSION_PATCH"] }' "$src/$header")
major=${version%%.*} minor=${version#*.}
minor=${minor%%.*}
raised=$major.$((minor + 1)).0
# A symbol of the released version.
released=_ZN6TALVOR4KELM2Ds14libraryVersionEv

repo=
commit() { git -C "$repo" add . && git -C "$repo" -c user.name=check -c user.email=check@example.invalid commit -q -m "$1"; }
# release FILE...: the released repository, $work/released: the header and
# each FILE (a path under src) as one commit.
release() {
    rm -rf "$work"
    mkdir -p "$work/released"
    for file in "$header" "$@"; do
        mkdir -p "$work/released/${file%/*}"
        cp "$src/$file" "$work/released/$file"
    done
    git -C "$work/released" init -q
    repo=$work/released
    commit "Release $version"
}
# fresh NAME: a copy of the released repository, in $repo.
fresh() { repo=$work/$1; cp -R "$work/released" "$repo"; }
# bump: the header's minor version raised.
bump() { sed -i "s/^#define DS_VERSION_MINOR $minor\$/#define DS_VERSION_MINOR $((minor + 1))/" "$repo/$header"; }

failures=0
# judge NAME STATUS EXPECTED: the checker of case NAME, its log in
# $work/NAME.log, exited with STATUS; EXPECTED is pass, or a text its
# failure must print.
judge() {
    if [ "$3" = pass ]; then
        [ "$2" -eq 0 ] && { echo "ok   $1: passes"; return 0; }
    elif [ "$2" -ne 0 ] && grep -qF -- "$3" "$work/$1.log"; then
        echo "ok   $1: fails: $3"
        return 0
    fi
    echo "FAIL $1: expected ${3}; got:" >&2
    cat "$work/$1.log" >&2
    failures=$((failures + 1))
}
