#!/usr/bin/env bash
# The shell on a desktop with a tray (trayer): the icon is embedded and a click opens its menu with the
# items, "About varnok" among them; a second start brings up the first instance's settings window and ends with status 0; "Quit varnok"
# in the menu ends the process. With a folder as second argument, screenshots of the tray menu and of the
# settings window go there, named with the theme given as third argument (Dark by default).
set -euo pipefail
app="$1"
shots="${2:-}"
theme="${3:-Dark}"

conf="$XDG_CONFIG_HOME/varnok/varnok.conf"
if [ "$theme" = Light ]; then
    echo "varnok.themeMode=Light" >> "$conf"
fi

. "$(dirname "$0")/../../scripts/xsession"
xsession_start_tray
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    kill "$XSESSION_TRAY_PID" 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "app-shell: $*"
    echo "visible windows of varnok: $(varnok_windows | tr '\n' ' ')"
    xwininfo -root -tree | grep -A6 '"panel"' || true
    tail -20 "${TMPDIR:-/tmp}/varnok-shell.log"
    exit 1
}
# The varnok processes of this test: those that run with its runtime folder. A developer's own varnok on the
# same machine is not ours to count.
ours() {
    for p in $(pgrep -x varnok || true); do
        if tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"; then
            echo "$p"
        fi
    done
}

# The top-level windows of class varnok that are mapped, one id per line.
varnok_windows() { xdotool search --onlyvisible --class varnok 2>/dev/null | sort || true; }

sleep 0.5
"$app" --verbose > "${TMPDIR:-/tmp}/varnok-shell.log" 2>&1 &
pid=$!

centre=""
for _ in $(seq 1 100); do
    centre=$(xsession_tray_icon varnok)
    [ -n "$centre" ] && break
    sleep 0.1
done
[ -n "$centre" ] || fail "the tray icon was not embedded"
# The tray puts a new icon first at its left end and moves it into place a moment later: the place counts
# once it holds still.
for _ in $(seq 1 30); do
    sleep 0.2
    settled=$(xsession_tray_icon varnok)
    [ "$settled" = "$centre" ] && break
    centre=$settled
done
read -r x y <<< "$centre"
echo "tray icon at $x,$y"

# A click opens the menu.
# A click that arrives while the tray is still settling the new icon is lost: it is given again.
before=$(varnok_windows)
menu=""
for _ in 1 2 3 4 5; do
    read -r x y <<< "$(xsession_tray_icon varnok)"
    xdotool mousemove "$x" "$y" click 1
    for _ in $(seq 1 40); do
        menu=$(comm -13 <(echo "$before") <(varnok_windows) | head -1)
        [ -n "$menu" ] && break
        sleep 0.1
    done
    [ -n "$menu" ] && break
done
[ -n "$menu" ] || fail "the tray menu did not open"
eval "$(xdotool getwindowgeometry --shell "$menu")"
[ "$HEIGHT" -gt 80 ] || fail "the tray menu is too small to hold its items (${WIDTH}x${HEIGHT})"
echo "menu ${WIDTH}x${HEIGHT} at $X,$Y"
if [ -n "$shots" ]; then
    mkdir -p "$shots"
    sleep 0.3
    # The menu with the panel below it.
    left=$(( X < x - 40 ? X - 20 : x - 60 )); [ "$left" -lt 0 ] && left=0
    top=$(( Y - 20 )); [ "$top" -lt 0 ] && top=0
    import -window root -crop "$(( WIDTH + 200 ))x$(( y - top + 40 ))+${left}+${top}" "$shots/tray-menu-${theme,,}.png"
fi
xdotool key Escape
sleep 0.3

# "About varnok", the item before "Quit varnok": the tray menu is the application's menu on a desktop
# without a global menu bar.
about() { xdotool search --onlyvisible --name '^varnok$' 2>/dev/null | head -1 || true; }
xdotool mousemove "$x" "$y" click 1
sleep 0.5
xdotool key Up Up Return
panel=""
for _ in $(seq 1 50); do
    panel=$(about)
    [ -n "$panel" ] && break
    sleep 0.1
done
[ -n "$panel" ] || fail "\"About varnok\" did not open the About panel"
sleep 0.5
[ -n "$shots" ] && import -window "$panel" "$shots/about-${theme,,}.png"
xdotool windowactivate --sync "$panel" key Return
for _ in $(seq 1 30); do
    [ -z "$(about)" ] && break
    sleep 0.1
done
[ -z "$(about)" ] || fail "the About panel did not close"

# A second start: the settings window of the first instance comes up, the second process ends with 0.
status=0
timeout 10 "$app" > /dev/null 2>&1 || status=$?
[ "$status" = 0 ] || fail "the second start ended with status $status"
window=""
for _ in $(seq 1 50); do
    window=$(xdotool search --onlyvisible --name '^varnok Settings$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "the second start did not bring up the settings window"
kill -0 "$pid" || fail "the first instance ended"
[ "$(ours | wc -l)" -le 1 ] || fail "two instances run"
# Qt may make the window anew once it knows it draws with OpenGL: look it up again when it has settled.
sleep 1
window=$(xdotool search --onlyvisible --name '^varnok Settings$' | head -1)
if [ -n "$shots" ]; then
    import -window "$window" "$shots/settings-${theme,,}.png"
fi
xdotool windowactivate --sync "$window" key Escape
for _ in $(seq 1 30); do
    [ -z "$(xdotool search --onlyvisible --name '^varnok Settings$' 2>/dev/null || true)" ] && break
    sleep 0.1
done
[ -z "$(xdotool search --onlyvisible --name '^varnok Settings$' 2>/dev/null || true)" ] || fail "Escape did not close the settings window"

# "Quit varnok", the menu's last item, ends the process.
xdotool mousemove "$x" "$y" click 1
sleep 0.5
xdotool key Up Return
for _ in $(seq 1 50); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" || fail "varnok ended with an error after Quit"
        pid=""
        echo "quit"
        exit 0
    fi
    sleep 0.1
done
fail "\"Quit varnok\" did not end the process"
