#!/usr/bin/env bash
# The store on the real application: other programs that open it lose nothing, a store another program
# holds locked at start is waited for (with an alert) and never taken for a damaged one, and a clip deleted
# in the drawer leaves no trace on disk.
#   app-store.sh APP [SCREENSHOT-FOLDER]   (run inside tests/integration/run-in-xsession)
set -euo pipefail
app="$1"
shots="${2:-}"
data="$XDG_DATA_HOME/varnok"
store="$data/varnok.store"

stored() {
    [ "$(sqlite3 -readonly "$store" "SELECT count(*) FROM DeckItem WHERE previewText = '$1'" 2>/dev/null)" = 1 ]
}
copy_and_wait() {
    printf '%s' "$1" | xclip -selection clipboard
    for _ in $(seq 1 100); do
        stored "$1" && return 0
        sleep 0.1
    done
    echo "the copy \"$1\" never reached the store file"
    exit 1
}
start() {
    "$app" &
    pid=$!
    sleep 1.5
}
stop() {
    kill -TERM "$pid"
    wait "$pid" || true
}

start
copy_and_wait 'first launch'
stop

# Every start but the first takes a backup of the open store: afterwards other programs still see what
# varnok records.
start
copy_and_wait 'before a reader'
sqlite3 "$store" 'SELECT count(*) FROM DeckItem' >/dev/null
copy_and_wait 'after a reader'
sqlite3 -readonly "$store" 'SELECT count(*) FROM DeckItem' >/dev/null
copy_and_wait 'after a read-only reader'
stop
[ "$(sqlite3 "$store" 'PRAGMA integrity_check')" = ok ] || { echo "store damaged"; exit 1; }
for text in 'first launch' 'before a reader' 'after a reader' 'after a read-only reader'; do
    stored "$text" || { echo "\"$text\" is gone after a restart"; exit 1; }
done

# Another program holds the write lock for 9 s while varnok starts: it waits, says so, and opens the store
# once the lock is gone.
printf '.timeout 10000\nBEGIN IMMEDIATE;\nUPDATE Metadata SET value = value;\n.system sleep 9\nCOMMIT;\n' \
    | sqlite3 "$store" &
locker=$!
sleep 0.5
start
sleep 6
alert=$(xdotool search --onlyvisible --name '^varnok$' 2>/dev/null | head -n 1 || true)
[ -n "$alert" ] || { echo "no alert while the store was locked"; exit 1; }
if [ -n "$shots" ]; then
    mkdir -p "$shots"
    import -window root "$shots/store-locked-alert.png"
fi
wait "$locker"
# The alert goes by itself. (Looked for once gone: the drawer, made next, briefly bears the same title.)
gone=""
for _ in $(seq 1 100); do
    if ! xdotool search --onlyvisible --name '^varnok$' >/dev/null 2>&1; then
        gone=1
        break
    fi
    sleep 0.1
done
if [ -z "$gone" ]; then
    echo "the alert stayed after the lock was released"
    exit 1
fi
# Start-up goes on once the alert has gone (the drawer is made, then the clipboard is watched): a copy
# made before the watching began is not the application's to record, so the copy is made again until
# one is seen.
for _ in $(seq 1 10); do
    printf '%s' 'after the lock' | xclip -selection clipboard
    sleep 1
    stored 'after the lock' && break
done
copy_and_wait 'after the lock'

# A secret copied and deleted in the drawer: within seconds no file of ours holds it (store, log, backup),
# and still none after a quit.
# Copies TEXT, deletes it in the drawer with KEY (it is the selected card, the newest) and waits until the
# store no longer has it; fails when it stays.
delete_in_drawer() { # KEY TEXT
    copy_and_wait "$2"
    xdotool key super+shift+v
    for _ in $(seq 1 50); do
        [ -n "$(xdotool search --onlyvisible --name '^varnok$' 2>/dev/null)" ] && break
        sleep 0.1
    done
    sleep 0.5
    xdotool key "$1"
    sleep 0.3
    xdotool key Escape
    for _ in $(seq 1 50); do
        stored "$2" || return 0
        sleep 0.1
    done
    ! stored "$2"
}
secret="a secret to forget $RANDOM$RANDOM"
delete_in_drawer BackSpace "$secret" || { echo "the deleted clip is still in the store"; exit 1; }
sleep 4
if grep -rl --binary-files=text "$secret" "$data" >/dev/null 2>&1; then
    echo "the deleted clip's text is still on disk: $(grep -rl --binary-files=text "$secret" "$data")"
    exit 1
fi
# The Delete key deletes the selected card as Backspace does.
delete_in_drawer Delete 'deleted with the Delete key' || { echo "Delete did not delete the selected card"; exit 1; }
stop
if grep -rl --binary-files=text "$secret" "$data" >/dev/null 2>&1; then
    echo "the deleted clip's text is on disk after a quit"
    exit 1
fi
ls "$data" | grep -q corrupted_ && { echo "a locked store was moved aside"; ls "$data"; exit 1; }
for text in 'first launch' 'before a reader' 'after a reader' 'after a read-only reader' 'after the lock'; do
    stored "$text" || { echo "\"$text\" is missing"; exit 1; }
done
echo "store: readers and a lock at start lost nothing; a deleted clip left no trace"
