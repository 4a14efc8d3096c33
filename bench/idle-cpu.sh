#!/usr/bin/env bash
# CPU used by the running application while nothing is copied, over 60 s, on a private Xvfb + openbox.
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
start=$(ticks)
sleep "$seconds"
end=$(ticks)
hz=$(getconf CLK_TCK)
kill "$pid"; wait "$pid" 2>/dev/null || true
xsession_stop
rm -rf "$scratch"
python3 -c "print(f'idle CPU over $seconds s: {($end - $start) / $hz / $seconds * 100:.3f} % of one core ({$end - $start} ticks)')"
