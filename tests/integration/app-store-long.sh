#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The store's lock with a long history, in every way varnok opens it: a plain start (the history read
# ahead), a start after a crash (a log to replay) and a start that restores a damaged store from its backup.
# In each, once the whole history is in the deck, varnok holds a POSIX lock on the store file, another
# program's read-write query changes nothing of that, and a copy made afterwards survives a kill -9.
#   app-store-long.sh APP   (run inside tests/integration/run-in-xsession)
set -euo pipefail
[ -n "${VARNOK_TRACE:-}" ] && set -x
app="$1"
data="$XDG_DATA_HOME/varnok"
store="$data/varnok.store"
log=$(mktemp)
fail() { echo "store with a long history: $*"; tail -5 "$log"; exit 1; }
. "$(dirname "$0")/app-session.sh"

stored() {
    [ "$(sqlite3 -readonly "$store" "SELECT count(*) FROM DeckItem WHERE previewText = '$1'" 2>/dev/null)" = 1 ]
}
copy_and_wait() {
    printf '%s' "$1" | xclip -selection clipboard
    for _ in $(seq 1 150); do
        stored "$1" && return 0
        sleep 0.1
    done
    fail "the copy \"$1\" never reached the store file"
}
start() {
    app_start "$app" "$log"
    pid=${pids[-1]}
    for _ in $(seq 1 600); do
        grep -q 'start-up: the whole history in the deck' "$log" && return 0
        sleep 0.1
    done
    fail "the whole history never reached the deck"
}
# Whether process $1 holds a POSIX lock on the store file.
holds_lock() {
    local inode
    inode=$(stat -c %i "$store")
    awk -v pid="$1" -v inode="$inode" '$2 == "POSIX" && $5 == pid { split($6, id, ":"); if (id[3] == inode) found = 1 }
        END { exit !found }' /proc/locks
}
# One launch path: the lock is held, survives another program's query, and a later copy survives a crash.
check_run() {
    local what="$1"
    holds_lock "$pid" || fail "$what: varnok holds no lock on the store file"
    sqlite3 "$store" 'SELECT count(*) FROM DeckItem' > /dev/null
    holds_lock "$pid" || fail "$what: the lock was gone after another program's query"
    local marker="$what $RANDOM"
    copy_and_wait "$marker"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    stored "$marker" || fail "$what: the copy made after another program's query was lost at the crash"
    [ "$(sqlite3 "$store" 'PRAGMA integrity_check')" = ok ] || fail "$what: the store is damaged"
}

# A store of varnok's own making, grown to 100,000 clips by copies of its first row.
start
copy_and_wait 'seed'
"$app" quit > /dev/null 2>&1 || kill "$pid"
wait "$pid" 2>/dev/null || true
sqlite3 "$store" <<'SQL'
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO DeckItem SELECT printf('00000000-0000-4000-8000-%012d', i), printf('%064x', i), kindRaw,
    previewText || ' ' || i, rawText || ' ' || i, payloadFilename, thumbnailFilename, payloadSizeBytes,
    sourceAppBundleID, sourceAppName, headerTintHex, metadataSubtitle, urlTitle, urlDomain,
    urlHeroImageFilename, createdAt - i, isPinned, pinboardID
FROM n, (SELECT * FROM DeckItem WHERE previewText = 'seed');
SQL

start
check_run "plain start"
# The kill left a log behind: this start replays it.
start
check_run "start after a crash"
# Quit cleanly once, so that the backup holds the whole history, then damage the store.
start
"$app" quit > /dev/null 2>&1 || kill "$pid"
wait "$pid" 2>/dev/null || true
[ "$(sqlite3 -readonly "$data/backups/varnok.store.bak" 'SELECT count(*) FROM DeckItem')" -gt 100000 ] \
    || fail "the backup does not hold the whole history"
rm -f "$store-wal" "$store-shm"
printf 'this is not a database' | dd of="$store" bs=1 seek=0 conv=notrunc status=none
start
grep -q 'restored' "$log" || ls "$data" | grep -q corrupted_ || fail "the damaged store was not restored"
check_run "start from a restored backup"
echo "store with a long history: the lock held in every launch path, no copy lost"
