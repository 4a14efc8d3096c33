#!/usr/bin/env bash
# What the user is told when the clip history needs rescuing, through a real notification server (dunst)
# on the session's bus:
# - an emptied store at a launch with a backup: the clips come back, the emptied file is set aside, and one
#   notice names it;
# - a data folder on a small file system that fills up: clips copied meanwhile (short texts, a long text, a
#   picture) wait, one notice says so, and every one of them is in the store once space returns;
# - a quit while clips still wait: a notice says how many were lost.
# The file system is a tmpfs in a mount namespace of the test's own.
set -euo pipefail
app="$1"

if [ -z "${VARNOK_TEST_NAMESPACE:-}" ]; then
    if [ "$(id -u)" = 0 ]; then
        exec env VARNOK_TEST_NAMESPACE=1 unshare --mount --propagation private "$0" "$@"
    fi
    exec env VARNOK_TEST_NAMESPACE=1 unshare --user --map-root-user --mount "$0" "$@"
fi

fail() {
    echo "recovery: $*"
    echo "--- notices"; cat "$calls" 2>/dev/null || true
    echo "--- varnok"; tail -30 "$log" 2>/dev/null || true
    exit 1
}
. "$(dirname "$0")/app-session.sh"
log="${TMPDIR:-/tmp}/varnok-recovery.log"
calls=$(mktemp)

dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile > /dev/null 2>&1 &
pids+=($!)
wait_for '[ -S "${DBUS_SESSION_BUS_ADDRESS#unix:path=}" ]' "the session bus did not start"
dunst > /dev/null 2>&1 &
pids+=($!)
wait_for 'dunstctl count history > /dev/null 2>&1' "dunst did not start"
# Every notice sent, one per line: "summary|body" (the third and fourth strings of a Notify call).
n=0 summary=
dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" 2>/dev/null |
    while IFS= read -r line; do
        case "$line" in
        *member=Notify*) n=0 ;;
        "   string "*)
            n=$((n + 1)) value=${line#   string \"} value=${value%\"}
            [ "$n" = 3 ] && summary=$value
            [ "$n" = 4 ] && printf '%s|%s\n' "$summary" "$value" ;;
        esac
    done > "$calls" &
pids+=($!)
sleep 0.5

notices() { grep -c "^$1|" "$calls" || true; }
store_count() { sqlite3 "$XDG_DATA_HOME/varnok/varnok.store" "SELECT count(*) FROM DeckItem ${1:-}" 2>/dev/null || echo -1; }
copy() { printf '%s' "$1" | xclip -selection clipboard; sleep 0.7; }
# Started once it answers on the bus: by then it records copies (the settings file is there from the
# first start on, so app_start alone does not wait).
start() {
    app_start "$app" "$log"
    app_pid=${pids[-1]}
    for _ in $(seq 1 150); do
        "$app" list > /dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "varnok did not come up on the bus"
}
stop() {
    kill -TERM "$app_pid"
    wait "$app_pid" 2>/dev/null || true
}

# 1. An emptied store, with a backup from an earlier launch.
store="$XDG_DATA_HOME/varnok/varnok.store"
start
for text in "first clip" "second clip" "third clip"; do copy "$text"; done
wait_for '[ "$(store_count)" = 3 ]' "the three clips were not stored"
stop
start # this launch takes the backup
stop
[ "$(sqlite3 "$XDG_DATA_HOME/varnok/backups/varnok.store.bak" 'SELECT count(*) FROM DeckItem')" = 3 ] ||
    fail "no backup with the three clips"
: > "$store"
rm -f "$store-wal" "$store-shm"
start
wait_for '[ "$(store_count)" = 3 ]' "the clips did not come back from the backup"
aside=$(ls "$XDG_DATA_HOME"/varnok/varnok.store.corrupted_* 2>/dev/null || true)
[ "$(wc -w <<< "$aside")" = 1 ] || fail "not one file set aside: $aside"
[ ! -s "$aside" ] || fail "the file set aside is not the emptied one"
wait_for '[ "$(notices "Clip History Restored")" = 1 ]' "no notice of the restored history"
grep -q "^Clip History Restored|.*$aside" "$calls" || fail "the notice does not name $aside"
[ "$(sqlite3 "$XDG_DATA_HOME/varnok/backups/varnok.store.bak" 'SELECT count(*) FROM DeckItem')" = 3 ] ||
    fail "the backup did not survive"
stop
[ "$(grep -vc '^varnok Is Running|' "$calls")" = 1 ] || fail "more notices than the one"  # (the no-tray notice aside: this session has no tray)

# 2. A full disk: a data folder of its own on a 4 MB tmpfs.
export XDG_DATA_HOME="$XDG_DATA_HOME/small"
mkdir -p "$XDG_DATA_HOME"
mount -t tmpfs -o size=4m,mode=0700 tmpfs "$XDG_DATA_HOME"
start
copy "before the disk filled"
wait_for '[ "$(store_count)" = 1 ]' "the first clip was not stored"
fill() { dd if=/dev/zero of="$XDG_DATA_HOME/filler" bs=16k > /dev/null 2>&1 || true; sync; }
fill
copy "while full 1"
copy "while full 2"
long=$(mktemp)
head -c 400000 /dev/urandom | base64 -w 100 > "$long"
xclip -selection clipboard < "$long"
sleep 0.7
picture=$(mktemp --suffix=.png)
convert -size 300x200 plasma:fractal "$picture"
xclip -selection clipboard -t image/png < "$picture"
sleep 0.7
copy "while full 3"
wait_for '[ "$(notices "Clips Cannot Be Saved")" = 1 ]' "no notice of the full disk"
sleep 3 # a retry or two while the disk is still full
[ "$(store_count)" = 1 ] || fail "clips were stored on a full disk?"
kill -0 "$app_pid" || fail "varnok ended on a full disk"
rm "$XDG_DATA_HOME/filler"
wait_for '[ "$(store_count)" = 6 ]' "the clips copied while the disk was full were not all stored: $(store_count)"
for text in "while full 1" "while full 2" "while full 3"; do
    [ "$(store_count "WHERE previewText = '$text'")" = 1 ] || fail "'$text' is not stored once"
done
[ "$(store_count "WHERE kindRaw = 'image' AND payloadFilename IS NOT NULL")" = 1 ] || fail "the picture is missing"
[ "$(store_count "WHERE payloadFilename IS NOT NULL AND kindRaw != 'image'")" = 1 ] || fail "the long text is missing"
for name in $(sqlite3 "$XDG_DATA_HOME/varnok/varnok.store" "SELECT payloadFilename FROM DeckItem WHERE payloadFilename IS NOT NULL"); do
    [ -s "$XDG_DATA_HOME/varnok/Media/$name" ] || fail "the file $name of a clip is missing or empty"
done
[ "$(notices "Clips Cannot Be Saved")" = 1 ] || fail "the full disk was told more than once"

# 3. A quit while clips still wait for space.
fill
copy "lost at quit 1"
copy "lost at quit 2"
wait_for '[ "$(notices "Clips Cannot Be Saved")" = 2 ]' "a disk full again was not told again"
stop
wait_for '[ "$(notices "Clips Were Not Saved")" = 1 ]' "a quit with unsaved clips said nothing"
grep -q "^Clips Were Not Saved|2 clips could not be saved" "$calls" || fail "the quit notice does not say 2 clips"
rm "$XDG_DATA_HOME/filler"
umount "$XDG_DATA_HOME"
echo "recovery: ok"
