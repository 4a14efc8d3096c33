#!/usr/bin/env bash
# varnok in a Wayland session (run by run-in-sway): copies made by native Wayland clients through
# wl-clipboard become clips of their kinds, read through the compositor's data-control protocol; a copy
# marked for clipboard managers is never recorded; a source that never sends its data holds nothing up;
# a copy comes from the application in front (foot), and one made in an ignored application is not kept.
set -euo pipefail
app="$1"
source_tool="$2"

fail() {
    echo "wayland: $*"
    echo "windows:"
    swaymsg -t get_tree | jq -c '.. | objects | select(.app_id? != null) | {app_id, focused, name}' || true
    if [ -n "${DISPLAY:-}" ]; then
        echo "X focus: $(xdotool getwindowfocus getwindowname 2>&1 || true)"
    fi
    echo "varnok's log:"
    grep -av "^ALSA" "$TMPDIR/varnok.log" | tail -20 || true
    exit 1
}
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
wait_for() { # CONDITION MESSAGE [TENTHS]
    for _ in $(seq 1 "${3:-50}"); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    fail "$2"
}

# varnok's windows go through XWayland: its display is the one sway gives the programs it starts.
swaymsg exec 'echo "$DISPLAY" > "$TMPDIR/display"' > /dev/null
wait_for '[ -s "$TMPDIR/display" ]' "sway did not say where XWayland is"
DISPLAY=$(cat "$TMPDIR/display")
export DISPLAY

# An application the user told varnok to ignore (by its app_id, as a window of it shows it).
printf 'varnok.ignoredAppBundleIDs=ignored-terminal\n' >> "$XDG_CONFIG_HOME/varnok/varnok.conf"

"$app" --verbose > "$TMPDIR/varnok.log" 2>&1 &
pids+=($!)
wait_for '"$app" list > /dev/null 2>&1' "varnok did not start" 150
grep -q "the clipboard through zwlr_data_control_manager_v1" "$TMPDIR/varnok.log" \
    || fail "varnok does not read the clipboard through data control"
# sway has no shortcuts portal: the key is the desktop's, bound to the command varnok names.
grep -q "without the shortcuts portal: bind .*varnok toggle" "$TMPDIR/varnok.log" \
    || fail "varnok does not say which command to bind"

newest() { "$app" list --json -n 1 | jq -r ".[0].$1"; }
# Copies TEXT (with wl-copy's options before it) and waits until it is the newest clip.
copied() {
    local text="${*: -1}"
    wl-copy "$@"
    wait_for '[ "$(newest preview)" = "$text" ]' "the copy of '$text' was not recorded"
}

# The hash a clip is stored under: its id's row in the store, once written.
store="$XDG_DATA_HOME/varnok/varnok.store"
stored_hash() {
    sqlite3 -readonly "$store" "SELECT contentHash FROM DeckItem WHERE id = upper('$(newest id)')" 2>/dev/null || true
}
hash_is() { # HASH WHAT
    local expected="$1"
    wait_for '[ "$(stored_hash)" = "$expected" ]' "$2 is stored under '$(stored_hash)', not $expected"
}

copied "hello from wayland"
[ "$(newest kind)" = text ] || fail "a text became a $(newest kind)"
hash_is "$(printf '%s' "hello from wayland" | sha256sum | cut -c1-64)" "a text"
copied '{"name": "varnok", "clips": [1, 2, 3]}'
[ "$(newest kind)" = code ] || fail "JSON became a $(newest kind)"
copied "#FF8800"
[ "$(newest kind)" = color ] || fail "a colour became a $(newest kind)"
copied "https://example.org/wayland"
[ "$(newest kind)" = url ] || fail "a link became a $(newest kind)"

convert -size 40x30 xc:blue "$TMPDIR/blue.png"
wl-copy --type image/png < "$TMPDIR/blue.png"
wait_for '[ "$(newest kind)" = image ]' "a PNG copied with wl-copy was not recorded"
hash_is "$(sha256sum < "$TMPDIR/blue.png" | cut -c1-64)" "a PNG"
printf 'file:///etc/hostname\r\n' | wl-copy --type text/uri-list
wait_for '[ "$(newest kind)" = file ]' "a copied file was not recorded"
[ "$(newest preview)" = hostname ] || fail "the copied file is called $(newest preview)"

# The same text again is the same clip, moved to the front.
count=$("$app" list --json -n 100 | jq length)
copied "hello from wayland"
[ "$("$app" list --json -n 100 | jq length)" = "$count" ] || fail "a copy again made a second clip"

# A secret, marked as password managers do: never recorded, whatever else it offers.
printf 'hunter2' > "$TMPDIR/secret"
printf 'secret' > "$TMPDIR/hint"
"$source_tool" "text/plain;charset=utf-8=$TMPDIR/secret" "x-kde-passwordManagerHint=$TMPDIR/hint" \
    > "$TMPDIR/source.out" &
pids+=($!)
wait_for 'grep -q ready "$TMPDIR/source.out"' "the test source did not start"
copied "after the secret"
"$app" search hunter2 --json | jq -e 'length == 0' > /dev/null || fail "the secret was recorded"

# A source that never sends: the next copy is recorded all the same, and varnok answers meanwhile.
"$source_tool" --hang "text/plain;charset=utf-8=$TMPDIR/secret" > "$TMPDIR/hung.out" &
pids+=($!)
wait_for 'grep -q ready "$TMPDIR/hung.out"' "the hung source did not start"
sleep 0.3
timeout 2 "$app" list > /dev/null || fail "varnok did not answer while a source hangs"
copied "after the hung source"

# The application in front is where a copy comes from: foot, a native Wayland terminal.
focused() { swaymsg -t get_tree | jq -r '.. | objects | select(.focused == true) | .app_id // empty'; }
foot -a ignored-terminal > /dev/null 2>&1 &
pids+=($!)
wait_for '[ "$(focused)" = ignored-terminal ]' "the ignored terminal did not come to the front"
sleep 0.3
wl-copy "copied in the ignored terminal"
sleep 1.2 # the copy is looked at while its application is still in front
foot > /dev/null 2>&1 &
foot_pid=$!
pids+=($foot_pid)
wait_for '[ "$(focused)" = foot ]' "foot did not come to the front"
sleep 0.3
copied "copied in foot"
[ "$(newest sourceID)" = foot ] || fail "a copy in foot came from '$(newest sourceID)'"
"$app" search "ignored terminal" --json | jq -e 'length == 0' > /dev/null \
    || fail "a copy in an ignored application was recorded"

# Paste back: a sway binding runs `varnok toggle` (on Wayland varnok cannot grab a key itself), the drawer
# comes up at the bottom of the output with the keyboard, and Return pastes the newest clip into foot through the virtual
# keyboard, with the terminal's chord.
swaymsg "bindsym Ctrl+Shift+y exec $app toggle" > /dev/null
kill "$foot_pid"
foot --title pastetarget sh -c "cat > '$TMPDIR/pasted'" > /dev/null 2>&1 &
pids+=($!)
focused_title() { swaymsg -t get_tree | jq -r '.. | objects | select(.focused == true) | .name // empty'; }
wait_for '[ "$(focused_title)" = pastetarget ]' "the paste target did not come to the front"
copied "pasted through the virtual keyboard"
drawer() { xdotool search --onlyvisible --name '^varnok$' 2>/dev/null | head -1 || true; }
wtype -M ctrl -M shift y -m shift -m ctrl
wait_for '[ -n "$(drawer)" ]' "the key bound to varnok toggle did not show the drawer" 150
geometry=$(xwininfo -id "$(drawer)")
y=$(awk '/Absolute upper-left Y/ { print $4 }' <<< "$geometry")
height=$(awk '/Height:/ { print $2 }' <<< "$geometry")
width=$(awk '/Width:/ { print $2 }' <<< "$geometry")
[ $((y + height)) -ge 1070 ] && [ $((y + height)) -le 1080 ] && [ "$width" -gt 1000 ] \
    || fail "the drawer is not at the bottom of the output: $(grep -E 'upper-left|Width|Height' <<< "$geometry")"
# The keyboard reaches an XWayland window only when the X focus is on it too, not only sway's.
has_keyboard() { [ "$(focused_title)" = varnok ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(drawer)" ]; }
wait_for has_keyboard "the drawer did not take the keyboard" 150
sleep 0.5
wtype -k Return
wait_for '[ -z "$(drawer)" ]' "Return did not hide the drawer" 100
sleep 1
wtype -k Return
wait_for 'grep -q "pasted through the virtual keyboard" "$TMPDIR/pasted"' \
    "the clip was not pasted into foot: '$(cat "$TMPDIR/pasted" 2>/dev/null)'"

# And again, as often as the user opens it: the drawer has the keyboard each time, and Escape gives it back.
for round in 2 3; do
    wtype -M ctrl -M shift y -m shift -m ctrl
    wait_for '[ -n "$(drawer)" ] && has_keyboard' "the drawer did not take the keyboard when opened again" 150
    sleep 0.3
    wtype -k Escape
    wait_for '[ -z "$(drawer)" ]' "Escape did not hide the drawer" 100
    wait_for '[ "$(focused_title)" = pastetarget ]' "foot did not get the keyboard back"
done

echo "wayland: copies recorded through data control, with the application they were made in; pasted back"
