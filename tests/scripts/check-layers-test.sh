#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/check-layers on a small tree with one planted line at a time: every form of a use up the layers is
# reported, and uses down the layers and of system headers pass.
#   tests/scripts/check-layers-test.sh SOURCE-FOLDER
set -uo pipefail
check="$(realpath "$1")/scripts/check-layers"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
status=0

# file<TAB>line<TAB>expected (fail: reported, pass: not)
cases=$(cat <<'EOF_CASES'
core/Planted.cpp	#include "app/AppDelegate.h"	fail
core/Planted.cpp	    #include "app/AppDelegate.h"	fail
core/Planted.h	# include "app/AppDelegate.h"	fail
core/Planted.cpp	#include <app/AppDelegate.h>	fail
core/Planted.cpp	#include <platform/x11/X11Pasteboard.h>	fail
theme/Planted.qml	import Varnok.Drawer	fail
theme/Planted.qml	    import Varnok.Drawer 1.0	fail
drawer/Planted.qml	import Varnok.Theme	pass
app/Planted.cpp	#include "core/Clock.h"	pass
app/Planted.cpp	#include <core/Clock.h>	pass
core/Planted.cpp	#include <sys/stat.h>	pass
core/Planted.cpp	#include <QtCore/QString>	pass
core/Planted.cpp	#include "Clock.h"	pass
EOF_CASES
)
while IFS=$'\t' read -r file line expected; do
    rm -rf "${tree:?}"/*
    mkdir -p "$tree/core" "$tree/platform/x11" "$tree/theme" "$tree/drawer" "$tree/app"
    touch "$tree/core/Clock.h" "$tree/platform/x11/X11Pasteboard.h" "$tree/app/AppDelegate.h"
    printf '%s\n' "$line" > "$tree/$file"
    if "$check" --root "$tree" > "$tree/../out.$$" 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$expected" ]; then
        echo "check-layers-test: '$line' in $file: expected $expected, got $got"
        cat "$tree/../out.$$"
        status=1
    fi
    rm -f "$tree/../out.$$"
done <<< "$cases"
[ "$status" = 0 ] && echo "check-layers-test: every planted use up the layers is reported; uses down pass"
exit "$status"
