#!/usr/bin/env bash
# Start-up of the real application with a 100,000-clip history, on a virtual desktop with a session bus of
# its own:
#   tests/integration/run-in-xsession bench/startup.sh build/bin/varnok build/bin/varnok-bench-store [RUNS]
# The application tells (--verbose) when each start-up step was done and when the whole history was in the
# deck, in ms since the kernel started the process (to 10 ms); nothing else runs meanwhile. Then:
# - spawn to the drawer ready: the last start-up step (the shortcut and the bus work from then on); the
#   drawer is then shown over the bus, and must be on screen;
# - spawn to the whole history in the deck;
# - sqlite3 reading the same rows, spawn to exit, in the same run;
# - resident memory of the application after the load, and of the same application with an empty history.
set -euo pipefail
app="$1"
store_tool="$2"
runs="${3:-5}"
fail() { echo "startup: $*" >&2; exit 1; }
. "$(dirname "$0")/../tests/integration/app-session.sh"

now() { date +%s.%N; }
ms() { awk -v from="$1" -v to="$2" 'BEGIN { printf "%.1f\n", (to - from) * 1000 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { printf "median %.1f (%d runs: min %.1f, max %.1f)", v[int((NR + 1) / 2)], NR, v[1], v[NR] }'; }
rss_mb() { awk '/VmRSS/ { printf "%.1f\n", $2 / 1024 }' "/proc/$1/status"; }

dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile > /dev/null 2>&1 &
pids+=($!)
wait_for '[ -S "${DBUS_SESSION_BUS_ADDRESS#unix:path=}" ]' "the session bus did not start"

echo "generating 100,000 clips ..."
"$store_tool" generate "$XDG_DATA_HOME"
store="$XDG_DATA_HOME/varnok/varnok.store"

# One start: prints "READY COMPLETE RSS" (ms since spawn, ms since spawn, MB).
one_start() {
    local log pid ready complete rss
    log=$(mktemp)
    "$app" --verbose > "$log" 2>&1 &
    pid=$!
    # The times come from the log, not from this loop: it looks seldom, so as not to compete for the CPU.
    for _ in $(seq 1 200); do
        grep -q 'start-up: the whole history' "$log" && grep -q 'start-up: permissionCheck' "$log" && break
        sleep 0.1
    done
    ready=$(sed -nE 's/.*start-up: permissionCheck done ([0-9]+) ms.*/\1/p' "$log")
    complete=$(sed -nE 's/.*start-up: the whole history in the deck, ([0-9]+) clips, ([0-9]+) ms.*/\2/p' "$log")
    [ -n "$ready" ] && [ -n "$complete" ] || { tail -5 "$log" >&2; fail "varnok did not start"; }
    dbus-send --session --print-reply --dest=app.varnok.Varnok /app/varnok/Varnok app.varnok.Varnok1.Show \
        > /dev/null
    wait_for '[ -n "$(drawer)" ]' "the drawer did not open"
    sleep 1
    rss=$(rss_mb "$pid")
    xdotool key Escape
    "$app" quit > /dev/null 2>&1 || kill "$pid"
    wait "$pid" || true
    echo "$ready $complete $rss"
}

results=$(mktemp)
cli=$(mktemp)
for _ in $(seq 1 "$runs"); do
    one_start >> "$results"
    start=$(now)
    sqlite3 "$store" "SELECT * FROM DeckItem ORDER BY createdAt DESC" > /dev/null
    ms "$start" "$(now)" >> "$cli"
    sleep 1
done
echo "spawn to the drawer ready, ms: $(awk '{ print $1 }' "$results" | median)"
echo "spawn to the whole history in the deck, ms: $(awk '{ print $2 }' "$results" | median)"
echo "sqlite3 reading the same rows, spawn to exit, ms: $(median < "$cli")"
echo "ratio: $(awk -v a="$(awk '{ print $2 }' "$results" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')" \
    -v b="$(sort -n "$cli" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')" 'BEGIN { printf "%.2f", a / b }')"
echo "resident memory after the load, MB: $(awk '{ print $3 }' "$results" | median)"

# The same application with no history, for what the deck itself takes.
mv "$XDG_DATA_HOME/varnok" "$XDG_DATA_HOME/varnok.100k"
"$app" > /dev/null 2>&1 &
pid=$!
wait_for '"$app" list > /dev/null 2>&1' "varnok is not on the bus"
xdotool key super+shift+v
sleep 1
xdotool key Escape
sleep 1
echo "resident memory with an empty history (drawer shown once), MB: $(rss_mb "$pid")"
"$app" quit > /dev/null 2>&1 || kill "$pid"
wait "$pid" || true
