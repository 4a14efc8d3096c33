#!/usr/bin/env bash
# `cmake --install` puts the program, its man page and its bash completion where a desktop finds them, and
# the completion completes the commands.
set -euo pipefail
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" > /dev/null
for file in bin/varnok share/man/man1/varnok.1.gz share/bash-completion/completions/varnok \
            share/applications/varnok.desktop; do
    [ -f "$prefix/$file" ] || fail "$file was not installed"
done
"$prefix/bin/varnok" --version > /dev/null || fail "the installed program does not run"

complete_line() { # WORDS... : prints the completions of the last word
    bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 )); _varnok; printf "%s\n" "${COMPREPLY[@]}"' \
        _ "$prefix/share/bash-completion/completions/varnok" "$@"
}
[ "$(complete_line varnok to)" = "toggle" ] || fail "varnok to<TAB> gave: $(complete_line varnok to)"
complete_line varnok settings st | grep -qx "statistics" || fail "varnok settings st<TAB> gave nothing"
complete_line varnok list --j | grep -qx -- "--json" || fail "varnok list --j<TAB> gave nothing"
complete_line varnok search x --kind l | grep -qx "link" || fail "varnok search x --kind l<TAB> gave nothing"
complete_line varnok add --i | grep -qx -- "--image" || fail "varnok add --i<TAB> gave nothing"
echo "install: program, man page and completion in place"
