#!/usr/bin/env bash
# Capture on X11, from the real application on a virtual desktop with a session bus of its own:
#   tests/integration/run-in-xsession bench/capture-latency.sh build/bin/varnok build/bin/varnok-test-owner [COPIES]
# - latency: from the start of `xclip` to varnok's ClipAdded signal (the bus's own time stamp, sent once the
#   clip is committed), copies at random moments; and from the moment an owner holds the clipboard;
# - bursts: 200 copies 100 ms apart and 200 copies 20 ms apart, each by its own xclip: how many became clips,
#   and whether in order;
# - a hung owner (the test owner's --hang mode) holding the clipboard: the shortcut to the drawer on screen,
#   a bus call answered by the main thread, and a copy made by another owner right after.
set -euo pipefail
app="$1"
owner="$2"
copies="${3:-50}"
fail() { echo "capture-latency: $*" >&2; exit 1; }
. "$(dirname "$0")/../tests/integration/app-session.sh"

now() { date +%s.%N; }
ms() { awk -v from="$1" -v to="$2" 'BEGIN { printf "%.3f\n", (to - from) * 1000 }'; }
percentiles() { sort -n | awk '{ v[NR] = $1 } END { printf "median %.1f ms, p95 %.1f ms, max %.1f ms (%d)\n", v[int((NR + 1) / 2)], v[int(NR * 0.95 + 0.5)], v[NR], NR }'; }

dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile > /dev/null 2>&1 &
pids+=($!)
wait_for '[ -S "${DBUS_SESSION_BUS_ADDRESS#unix:path=}" ]' "the session bus did not start"
app_start "$app" "${TMPDIR:-/tmp}/varnok-capture-latency.log"
app_pid=${pids[-1]}
wait_for '"$app" list > /dev/null 2>&1' "varnok is not on the bus"
signals=$(mktemp)
dbus-monitor --session "type='signal',interface='app.varnok.Varnok1',member='ClipAdded'" > "$signals" 2>&1 &
pids+=($!)
sleep 0.5
count() { grep -c 'member=ClipAdded' "$signals" || true; }
# Waits (TRIES looks, 2 ms apart) for a ClipAdded after the first BEFORE ones; prints its bus time stamp.
clip_added_after() { # BEFORE WHAT [TRIES]
    for _ in $(seq 1 "${3:-400}"); do
        [ "$(count)" -gt "$1" ] && break
        sleep 0.002
    done
    [ "$(count)" -gt "$1" ] || fail "$2 was not recorded"
    grep 'member=ClipAdded' "$signals" | tail -1 | sed -E 's/.*time=([0-9.]+).*/\1/'
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }

# Copy to clip, one at a time.
samples=$(mktemp)
ticks_before=$(cpu_ticks)
for i in $(seq 1 "$copies"); do
    sleep "0.$((RANDOM % 5 + 1))$((RANDOM % 10))"
    before=$(count)
    start=$(now)
    printf 'latency sample %s %s' "$i" "$RANDOM" | xclip -selection clipboard
    at=$(clip_added_after "$before" "copy $i")
    ms "$start" "$at" >> "$samples"
done
ticks=$(( $(cpu_ticks) - ticks_before ))
echo "copy to clip committed: $(percentiles < "$samples")"
echo "CPU of varnok over those copies: $(awk -v t="$ticks" -v n="$copies" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f ms a copy", t * 1000 / hz / n }')"

# The same from the moment the owner holds the clipboard (the test owner says "ready" once the X server made
# it the owner): without the start of a copying program, this is varnok's own part.
samples=$(mktemp)
owned=$(mktemp)
for i in $(seq 1 "$copies"); do
    sleep "0.$((RANDOM % 5 + 1))$((RANDOM % 10))"
    before=$(count)
    content=$(mktemp)
    printf 'owner sample %s %s' "$i" "$RANDOM" > "$content"
    "$owner" "UTF8_STRING=$content" | { read -r _; now > "$owned"; cat > /dev/null; } &
    at=$(clip_added_after "$before" "owner copy $i")
    ms "$(cat "$owned")" "$at" >> "$samples"
done
echo "owner holds the clipboard to clip committed: $(percentiles < "$samples")"

# Bursts: each copy by an xclip of its own, which quits when the next one takes the clipboard.
burst() { # GAP_SECONDS LABEL
    local before after i listed
    before=$(count)
    for i in $(seq 1 200); do
        printf '%s %03d' "$2" "$i" | xclip -selection clipboard &
        sleep "$1"
    done
    wait_for '[ "$(count)" -ge $((before + 180)) ]' "the $2 burst was not recorded"
    sleep 2
    after=$(count)
    listed=$("$app" list -n 400 --json | jq -r '.[].preview' | grep "^$2 " | tac)
    if [ "$listed" = "$(sort <<< "$listed")" ]; then order="in order"; else order="NOT in order"; fi
    echo "200 copies $(awk -v g="$1" 'BEGIN { print g * 1000 }') ms apart: $((after - before)) clips, $order"
}
burst 0.1 "spaced"
burst 0.02 "rapid"

# The shortcut to the drawer on screen, first with a well-behaved owner, then with one that hangs (each look
# for the window is an xdotool process: a few ms of the figure).
shortcut_to_drawer() {
    local start end
    start=$(now)
    xdotool key super+shift+v
    for _ in $(seq 1 2000); do
        [ -n "$(drawer)" ] && break
        sleep 0.002
    done
    end=$(now)
    [ -n "$(drawer)" ] || fail "the drawer did not open"
    ms "$start" "$end"
}
echo "shortcut to drawer on screen: $(shortcut_to_drawer) ms"
xdotool key Escape
sleep 1

# A hung owner.
"$owner" --hang "UTF8_STRING=$(mktemp)" > /dev/null 2>&1 &
pids+=($!)
sleep 1
echo "hung owner: shortcut to drawer on screen $(shortcut_to_drawer) ms"
# Typing in the drawer's search field while the owner hangs; meanwhile the main thread's answers to bus calls
# (each Qt text field used to read the clipboard on every change, waiting 5 s for this owner).
calls=$(mktemp)
(
    for _ in $(seq 1 20); do
        t0=$(now)
        dbus-send --session --print-reply --dest=app.varnok.Varnok /app/varnok/Varnok app.varnok.Varnok1.List int32:1 > /dev/null
        ms "$t0" "$(now)" >> "$calls"
        sleep 0.02
    done
) &
caller=$!
xdotool type --delay 30 "search while hung"
wait "$caller"
echo "hung owner: bus calls answered while typing in the search field: $(percentiles < "$calls")"
xdotool key Escape
before=$(count)
start=$(now)
printf 'after the hung owner' | xclip -selection clipboard
at=$(clip_added_after "$before" "the copy after the hung owner" 2500)
echo "hung owner: a copy by another owner right after, recorded in $(ms "$start" "$at") ms"
