#!/usr/bin/env bash
# Pictures of what differs on a Wayland desktop, for the documentation: the Shortcuts tab where the desktop
# keeps its keys (sway has no shortcuts portal) and the Privacy tab's account of what the desktop offers
# (scrolled to its end), in one theme, from the running application:
#   tests/integration/run-in-sway tests/integration/wayland-screenshots.sh build/bin/varnok docs/screenshots Dark
# (run as root, pass absolute paths: the session's user writes the pictures into a folder of its own first).
set -euo pipefail
app="$1"
shots="$2"
theme="${3:-Dark}"
suffix="${theme,,}"

fail() { echo "wayland-screenshots: $*"; exit 1; }
wait_for() {
    for _ in $(seq 1 100); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    fail "$2"
}
[ "$theme" = Light ] && echo "varnok.themeMode=Light" >> "$XDG_CONFIG_HOME/varnok/varnok.conf"
swaymsg exec 'echo "$DISPLAY" > "$TMPDIR/display"' > /dev/null
wait_for '[ -s "$TMPDIR/display" ]' "sway did not say where XWayland is"
DISPLAY=$(cat "$TMPDIR/display")
export DISPLAY

"$app" > "$TMPDIR/varnok.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wait_for '"$app" list > /dev/null 2>&1' "varnok did not start"
"$app" settings shortcuts
settings() { xdotool search --onlyvisible --name '^varnok Settings$' 2>/dev/null | head -1 || true; }
wait_for '[ -n "$(settings)" ]' "the settings window did not open"
sleep 1.5
shoot() { # NAME
    local info x y width height
    info=$(xwininfo -id "$(settings)")
    x=$(awk '/Absolute upper-left X/ { print $4 }' <<< "$info")
    y=$(awk '/Absolute upper-left Y/ { print $4 }' <<< "$info")
    width=$(awk '/Width:/ { print $2 }' <<< "$info")
    height=$(awk '/Height:/ { print $2 }' <<< "$info")
    grim -g "$x,$y ${width}x$height" "$TMPDIR/shot.png"
    cp "$TMPDIR/shot.png" "$shots/$1-wayland-$suffix.png"
    echo "$shots/$1-wayland-$suffix.png"
}
shoot settings-shortcuts
"$app" settings privacy
sleep 1
xdotool mousemove --window "$(settings)" 500 400 click --repeat 15 --delay 30 5
sleep 1
shoot settings-privacy
