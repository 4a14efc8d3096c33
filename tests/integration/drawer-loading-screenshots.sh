#!/usr/bin/env bash
# Pictures of the drawer while the older clips of a long history are still being read (300,000 clips, made
# from the store bench's 100,000): the cards with their counts still coming, and a search that found nothing
# yet, in one theme.
#   tests/integration/run-in-xsession tests/integration/drawer-loading-screenshots.sh build/bin/varnok \
#       build/bin/varnok-bench-store docs/screenshots Dark
set -euo pipefail
app="$1"
store_tool="$2"
shots="$3"
theme="${4:-Dark}"
suffix="${theme,,}"

fail() { echo "drawer-loading-screenshots: $*"; exit 1; }
. "$(dirname "$0")/app-session.sh"
mkdir -p "$shots"
[ "$theme" = Light ] && echo "varnok.themeMode=Light" >> "$conf"

"$store_tool" generate "$XDG_DATA_HOME" > /dev/null
for copy in 1 2; do
    sqlite3 "$XDG_DATA_HOME/varnok/varnok.store" "INSERT INTO DeckItem SELECT
        printf('%s-%s-%s-%s-%s', hex(randomblob(4)), hex(randomblob(2)), hex(randomblob(2)), hex(randomblob(2)),
               hex(randomblob(6))),
        contentHash || '$copy', kindRaw, previewText, rawText, payloadFilename, thumbnailFilename, payloadSizeBytes,
        sourceAppBundleID, sourceAppName, headerTintHex, metadataSubtitle, urlTitle, urlDomain, urlHeroImageFilename,
        createdAt - 3000000 * $copy, isPinned, pinboardID FROM DeckItem WHERE rowid <= 100000"
done

dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile > /dev/null 2>&1 &
pids+=($!)
wait_for '[ -S "${DBUS_SESSION_BUS_ADDRESS#unix:path=}" ]' "the session bus did not start"
log="${TMPDIR:-/tmp}/varnok-loading-screenshots.log"
"$app" --verbose > "$log" 2>&1 &
pids+=($!)
# The newest clips answer at once: the shortcut works from then on.
for _ in $(seq 1 500); do
    dbus-send --session --print-reply --reply-timeout=1000 --dest=app.varnok.Varnok /app/varnok/Varnok \
        app.varnok.Varnok1.List int32:1 > /dev/null 2>&1 && break
    sleep 0.01
done
xdotool key super+shift+v
wait_for '[ -n "$(drawer)" ]' "the drawer did not show"
sleep 0.4

shoot() {
    local panel
    panel=$(drawer)
    [ -n "$panel" ] || fail "the drawer closed"
    grep -q 'the whole history' "$log" && fail "the history was read before the picture was taken"
    eval "$(xdotool getwindowgeometry --shell "$panel")"
    import -window root -crop "$(( WIDTH + 32 ))x$(( HEIGHT + 24 ))+$(( X - 16 ))+$(( Y - 20 ))" +repage "$shots/$1-$suffix.png"
    echo "$shots/$1-$suffix.png"
}
shoot drawer-loading
xdotool type --delay 10 "qzx"
sleep 0.3
shoot drawer-loading-search
