#!/usr/bin/env bash
# The settings window on a real desktop: a second start opens it; on the Shortcuts tab the recorder takes
# Control+Alt+K from the keyboard; afterwards Control+Alt+K opens the drawer and the old shortcut does not.
# With a folder as second argument, a picture of the Shortcuts tab goes there.
set -euo pipefail
app="$1"
shots="${2:-}"

fail() { echo "settings: $*"; exit 1; }
. "$(dirname "$0")/app-session.sh"

app_start "$app" "${TMPDIR:-/tmp}/varnok-settings.log"

# A second start hands over to the running one, which opens its settings window.
open_settings "$app"
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 0.5
client_geometry "$window"

# The Shortcuts tab is the fifth of the sidebar; the recorder button sits at the right of the first card.
# (tabs 34 apart below the 52-point drag strip; the button 139 down, its centre 118 from the right edge).
xdotool mousemove "$(( X + 100 ))" "$(( Y + 52 + 16 + 4 * 34 ))" click 1
sleep 0.5
xdotool mousemove "$(( X + WIDTH - 118 ))" "$(( Y + 139 ))" click 1
sleep 0.5
[ -n "$shots" ] && mkdir -p "$shots" && import -window "$window" "$shots/settings-recording.png"
xdotool key ctrl+alt+k
wait_for 'grep -q "^varnok.drawerShortcutKeyCode=40$" "$conf"' "the recorder did not store K"
grep -q '^varnok.drawerShortcutModifiers=1572864$' "$conf" \
    || fail "stored modifiers are $(grep '^varnok.drawerShortcutModifiers=' "$conf")"
[ -n "$(settings_window)" ] || fail "the recorded keys reached the window (it closed)"
[ -n "$shots" ] && import -window "$window" "$shots/settings-recorded.png"
echo "recorded: $(grep '^varnok.drawerShortcut' "$conf" | tr '\n' ' ')"

xdotool key Escape
wait_for '[ -z "$(settings_window)" ]' "Escape did not close the settings window"
sleep 0.5

xdotool key ctrl+alt+k
wait_for '[ -n "$(drawer)" ]' "the new shortcut did not open the drawer"
xdotool key Escape
wait_for '[ -z "$(drawer)" ]' "Escape did not hide the drawer"
sleep 0.5
xdotool key super+shift+v
sleep 1.5
[ -z "$(drawer)" ] || fail "the old shortcut still opens the drawer"
echo "ok"
