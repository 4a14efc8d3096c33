#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ./run where there is no display and no session bus: it starts a virtual display, a tray and a bus, starts
# varnok on them, and when varnok quits the documented way (`varnok quit` with the bus it printed) it ends
# with status 0 and leaves nothing of its own running.
#   tests/integration/run-script.sh SOURCE-FOLDER
set -uo pipefail
source_dir=$(realpath "$1")
fail() { echo "run-script: $*"; [ -f "${log:-}" ] && cat "$log"; exit 1; }
scratch=$(mktemp -d)
log="$scratch/run.log"
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
       XDG_CACHE_HOME="$scratch/cache" HOME="$scratch/home"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/varnok" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$HOME"
chmod 0700 "$XDG_RUNTIME_DIR"
printf '[General]\nvarnok.telemetry.endpoint=http://127.0.0.1:9/v2/\nvarnok.updates.feedURL=http://127.0.0.1:9/appcast.json\n' \
    > "$XDG_CONFIG_HOME/varnok/varnok.conf"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

# In a session of its own, so that whatever it started is found afterwards, wherever it was reparented.
cd "$source_dir"
VARNOK_RUN_NO_BUILD=1 setsid ./run > "$log" 2>&1 &
run_pid=$!
trap 'pkill -KILL -s "$run_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 1 300); do
    grep -q "the tray menu as it opened\|the tray icon did not appear" "$log" && break
    kill -0 "$run_pid" 2>/dev/null || fail "./run ended early"
    sleep 0.1
done
grep -q "no session bus found; started one" "$log" || fail "./run did not start a session bus"
grep -q "the tray menu as it opened" "$log" || fail "varnok's tray icon did not appear"
bus=$(sed -n 's/^varnok: no session bus found; started one at DBUS_SESSION_BUS_ADDRESS=//p' "$log")
[ -n "$bus" ] || fail "./run did not say where its bus is"

DBUS_SESSION_BUS_ADDRESS="$bus" build/bin/varnok quit || fail "varnok quit failed"
for _ in $(seq 1 100); do
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$run_pid" 2>/dev/null && fail "./run did not end after varnok quit"
wait "$run_pid"
status=$?
[ "$status" = 0 ] || fail "./run ended with status $status"
sleep 0.5
left=$(pgrep -a -s "$run_pid")
[ -z "$left" ] || fail "./run left running: $left"
echo "run-script: ./run started, quit with status 0 and left nothing running"
