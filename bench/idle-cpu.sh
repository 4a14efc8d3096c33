#!/usr/bin/env bash
# CPU used by the running application while nothing is copied, over 60 s, on a private Xvfb + openbox, and
# how often each of its threads woke up meanwhile (voluntary context switches: a thread that sleeps in poll
# and is woken by a timer or an event counts one).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
. scripts/xsession
scratch=$(mktemp -d)
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" HOME="$scratch"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
xsession_start
build/bin/varnok &
pid=$!
sleep 5
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
switches() { for t in /proc/$pid/task/*; do echo "$(tr " " _ < "$t/comm")/${t##*/} $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status")"; done; }
before=$(switches)
start=$(ticks)
sleep "$seconds"
end=$(ticks)
after=$(switches)
hz=$(getconf CLK_TCK)
kill "$pid"; wait "$pid" 2>/dev/null || true
xsession_stop
rm -rf "$scratch"
echo "wake-ups over $seconds s, by thread:"
join <(sort <<< "$before") <(sort <<< "$after") | awk '{ printf "  %-20s %d\n", $1, $3 - $2 }'
python3 -c "print(f'idle CPU over $seconds s: {($end - $start) / $hz / $seconds * 100:.3f} % of one core ({$end - $start} ticks)')"
