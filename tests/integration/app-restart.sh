#!/usr/bin/env bash
# A copy survives quitting and starting again, and is counted once in the statistics.
set -euo pipefail
app="$1"
store="$XDG_DATA_HOME/varnok/varnok.store"
conf="$XDG_CONFIG_HOME/varnok/varnok.conf"

run_until_stored() {
    "$app" &
    pid=$!
    sleep 1.5
}

run_until_stored
printf 'kept across restarts' | xclip -selection clipboard
for _ in $(seq 1 50); do
    [ "$(sqlite3 "$store" "SELECT count(*) FROM DeckItem WHERE previewText = 'kept across restarts'" 2>/dev/null)" = 1 ] && break
    sleep 0.1
done
kill -TERM "$pid"; wait "$pid" || true

run_until_stored
kill -TERM "$pid"; wait "$pid" || true

[ "$(sqlite3 "$store" "SELECT count(*) FROM DeckItem WHERE previewText = 'kept across restarts'")" = 1 ] \
    || { echo "the clip is gone after a restart"; exit 1; }
grep -q '^varnok.stats.totalCopiesCount=1$' "$conf" || { echo "the copy was not counted exactly once"; grep stats "$conf"; exit 1; }
[ "$(sqlite3 "$store" 'PRAGMA integrity_check')" = ok ] || { echo "store damaged"; exit 1; }
[ -f "$XDG_DATA_HOME/varnok/backups/varnok.store.bak" ] || { echo "no backup after the second start"; exit 1; }
