#!/usr/bin/env bash
# Capture and paste latency in a Wayland session (headless sway, XWayland):
#   tests/integration/run-in-sway "$PWD/bench/wayland-latency.sh" "$PWD/build/bin/varnok" [COPIES] [PASTES]
# Capture: from the start of `wl-copy` to varnok's ClipAdded signal on the session bus (the bus's own time
# stamp), copies made at random moments. Paste: from Return pressed in the drawer (through wtype) until the
# text is in foot.
set -euo pipefail
app="$1"
copies="${2:-40}"
pastes="${3:-5}"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
wait_for() { # CONDITION [TENTHS]
    for _ in $(seq 1 "${2:-50}"); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    echo "wayland-latency: timed out waiting for: $1" >&2
    exit 1
}
now() { date +%s.%N; }
ms() { awk -v from="$1" -v to="$2" 'BEGIN { printf "%.3f\n", (to - from) * 1000 }'; }
percentiles() { sort -n | awk '{ v[NR] = $1 } END { printf "median %.1f ms, p95 %.1f ms, max %.1f ms (%d)\n", v[int((NR + 1) / 2)], v[int(NR * 0.95 + 0.5)], v[NR], NR }'; }

swaymsg exec 'echo "$DISPLAY" > "$TMPDIR/display"' > /dev/null
wait_for '[ -s "$TMPDIR/display" ]'
DISPLAY=$(cat "$TMPDIR/display")
export DISPLAY
"$app" > "$TMPDIR/varnok.log" 2>&1 &
pids+=($!)
wait_for '"$app" list > /dev/null 2>&1' 150

dbus-monitor --session "type='signal',interface='app.varnok.Varnok1',member='ClipAdded'" \
    > "$TMPDIR/signals" 2>&1 &
pids+=($!)
sleep 0.5
signals() { grep -c 'member=ClipAdded' "$TMPDIR/signals" || true; }

: > "$TMPDIR/capture"
for i in $(seq 1 "$copies"); do
    sleep "0.$((RANDOM % 5 + 1))$((RANDOM % 10))"
    before=$(signals)
    start=$(now)
    wl-copy "latency sample $i $RANDOM"
    for _ in $(seq 1 300); do
        [ "$(signals)" -gt "$before" ] && break
        sleep 0.005
    done
    [ "$(signals)" -gt "$before" ] || { echo "copy $i was not recorded" >&2; exit 1; }
    at=$(grep 'member=ClipAdded' "$TMPDIR/signals" | tail -1 | sed -E 's/.*time=([0-9.]+).*/\1/')
    ms "$start" "$at" >> "$TMPDIR/capture"
done
echo "capture, wl-copy to ClipAdded: $(percentiles < "$TMPDIR/capture")"

swaymsg "bindsym Ctrl+Shift+y exec $app toggle" > /dev/null
focused_title() { swaymsg -t get_tree | jq -r '.. | objects | select(.focused == true) | .name // empty'; }
drawer() { xdotool search --onlyvisible --name '^varnok$' 2>/dev/null | head -1 || true; }
: > "$TMPDIR/paste"
for i in $(seq 1 "$pastes"); do
    : > "$TMPDIR/pasted"
    foot --title pastetarget sh -c "stty -icanon; cat > '$TMPDIR/pasted'" > /dev/null 2>&1 &
    target=$!
    wait_for '[ "$(focused_title)" = pastetarget ]'
    text="pasted sample $i $RANDOM"
    wl-copy "$text"
    wait_for '"$app" list -n 1 | grep -q "$text"'
    wtype -M ctrl -M shift y -m shift -m ctrl
    wait_for '[ -n "$(drawer)" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(drawer)" ]' 150
    sleep 0.5
    start=$(now)
    wtype -k Return
    for _ in $(seq 1 1000); do
        grep -q "$text" "$TMPDIR/pasted" && break
        sleep 0.002
    done
    end=$(now)
    grep -q "$text" "$TMPDIR/pasted" || { echo "paste $i did not arrive" >&2; exit 1; }
    ms "$start" "$end" >> "$TMPDIR/paste"
    kill "$target" 2>/dev/null || true
    sleep 0.3
done
echo "paste, Return in the drawer to the text in foot: $(percentiles < "$TMPDIR/paste")"
