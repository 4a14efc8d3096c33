#!/usr/bin/env bash
# The drawer on a real desktop: the shortcut shows it at the bottom of the screen and gives it the focus;
# Right then Return pastes the second card into the text entry that was in front and the drawer is gone;
# Escape clears the search, a second Escape hides it; copies made while it is hidden are what the next
# showing pastes; a terminal whose paste chord is the shortcut gets the clip; activating another window
# hides it.
set -euo pipefail
app="$1"

fail() { echo "drawer: $*"; exit 1; }
. "$(dirname "$0")/app-session.sh"

app_start "$app" "${TMPDIR:-/tmp}/varnok-drawer.log"
for text in "first clip" "second clip"; do
    printf '%s' "$text" | xclip -selection clipboard
    sleep 0.8
done

start_entry

xdotool key super+shift+v
wait_for '[ -n "$(drawer)" ]' "the shortcut did not show the drawer"
sleep 0.4
panel=$(drawer)
[ -n "$panel" ] || fail "the drawer went away by itself after showing"
eval "$(xdotool getwindowgeometry --shell "$panel")"
read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
[ "$X" = 16 ] && [ "$WIDTH" = $(( sw - 32 )) ] && [ "$HEIGHT" = 340 ] && [ "$Y" = $(( sh - 344 )) ] \
    || fail "drawer at ${X},${Y} ${WIDTH}x${HEIGHT} on a ${sw}x${sh} screen"
wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$panel" ]' "the drawer did not take the focus"

xdotool key Right
sleep 0.3 # the selection moves before the choice is made, even on a slow (sanitised) build
xdotool key Return
wait_for '[ -z "$(drawer)" ]' "the drawer stayed after the paste"
sleep 1
xdotool windowactivate --sync "$target" key Return
wait "$zenity_pid" || true
[ "$(cat "$entry_out")" = "first clip" ] || fail "the entry received '$(cat "$entry_out")' instead of 'first clip'"
echo "pasted: $(cat "$entry_out")"

# Escape clears the search first, then hides.
xdotool key super+shift+v
wait_for '[ -n "$(drawer)" ]' "the drawer did not show again"
panel=$(drawer)
wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$panel" ]' "the drawer did not take the focus again"
xdotool type --delay 50 "abc"
sleep 0.3
xdotool key Escape
sleep 0.5
[ -n "$(drawer)" ] || fail "the first Escape hid the drawer instead of clearing the search"
xdotool key Escape
wait_for '[ -z "$(drawer)" ]' "the second Escape did not hide the drawer"

# Copies made while the drawer is hidden are what the next showing draws and pastes: the newest first.
for round in 1 2 3; do
    for n in 1 2 3; do
        printf 'hidden round %s copy %s' "$round" "$n" | xclip -selection clipboard
        sleep 0.7
    done
    start_entry
    xdotool key super+shift+v
    wait_for '[ -n "$(drawer)" ]' "the drawer did not show after copies made while it was hidden"
    panel=$(drawer)
    wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$panel" ]' "the drawer did not take the focus"
    sleep 0.3
    xdotool key Return
    wait_for '[ -z "$(drawer)" ]' "the drawer stayed after the paste"
    sleep 1
    xdotool windowactivate --sync "$target" key Return
    wait "$zenity_pid" || true
    [ "$(cat "$entry_out")" = "hidden round $round copy 3" ] \
        || fail "round $round: the entry received '$(cat "$entry_out")' instead of the newest copy"
done
echo "newest pasted after copies while hidden"

# A terminal whose paste chord is the drawer's shortcut gets the clip, and the drawer stays hidden.
typed=$(mktemp)
xterm -title Terminal -xrm 'XTerm*VT100.translations: #override Ctrl Shift <Key>V: insert-selection(CLIPBOARD)' \
    -e sh -c "cat > '$typed'" &
pids+=($!)
wait_for '[ -n "$(xdotool search --onlyvisible --name "^Terminal$" 2>/dev/null)" ]' "the terminal did not appear"
terminal=$(xdotool search --onlyvisible --name '^Terminal$' | head -1)
xdotool windowactivate --sync "$terminal"
sleep 0.3
xdotool key super+shift+v
wait_for '[ -n "$(drawer)" ]' "the drawer did not show over the terminal"
panel=$(drawer)
wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$panel" ]' "the drawer did not take the focus"
sleep 0.3
xdotool key Return
wait_for '[ -z "$(drawer)" ]' "the drawer stayed after pasting into the terminal"
sleep 1.5
[ -z "$(drawer)" ] || fail "pasting into the terminal brought the drawer back"
xdotool windowactivate --sync "$terminal" key Return
wait_for '[ "$(cat "$typed")" = "hidden round 3 copy 3" ]' "the terminal received '$(cat "$typed")'"
echo "pasted into the terminal"

# Another window coming to the front hides it.
xterm -title Other -e sleep 60 &
pids+=($!)
wait_for '[ -n "$(xdotool search --onlyvisible --name "^Other$" 2>/dev/null)" ]' "xterm did not appear"
other=$(xdotool search --onlyvisible --name '^Other$' | head -1)
xdotool key super+shift+v
wait_for '[ -n "$(drawer)" ]' "the drawer did not show a third time"
sleep 1
xdotool windowactivate "$other"
wait_for '[ -z "$(drawer)" ]' "activating another window did not hide the drawer"
echo "ok"
