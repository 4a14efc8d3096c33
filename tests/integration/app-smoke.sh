#!/usr/bin/env bash
# The application as a user starts it: it comes up on the display, writes its first-run settings and data
# folders, survives copies of every kind (each with its sound, on a machine without a sound device), stops
# cleanly when asked, and says nothing on standard error meanwhile. Started where the desktop shows no tray
# icons, it says once how to reach it.
set -euo pipefail
app="$1"
errors=$(mktemp)
. "$(dirname "$0")/../../scripts/xsession"

xsession_start_tray
for _ in $(seq 1 50); do
    xwininfo -root -tree | grep -q '"panel": ("panel" "trayer")' && break
    sleep 0.1
done
"$app" 2> "$errors" &
pid=$!
trap 'kill $pid 2>/dev/null || true; kill "${XSESSION_TRAY_PID:-}" 2>/dev/null || true' EXIT

conf="$XDG_CONFIG_HOME/varnok/varnok.conf"
for _ in $(seq 1 100); do
    grep -q '^varnok.drawerShortcutModifiers=' "$conf" 2>/dev/null && break
    sleep 0.1
done
for key in openAtLogin soundEffectsEnabled themeMode historyRetention hideDuringScreenSharing showImagePreviews \
           fetchWebsiteMetadata sendAnonymousAnalytics automaticallyCheckForUpdates ignoredAppBundleIDs \
           drawerShortcutKeyCode drawerShortcutModifiers; do
    grep -q "^varnok.$key=" "$conf" || { echo "first run did not write varnok.$key"; exit 1; }
done
[ "$(stat -c %a "$XDG_DATA_HOME/varnok/Media")" = 700 ] || { echo "media folder is not private"; exit 1; }

for text in "plain words" "#0a84ff" "https://example.org/x" '{"a": [1, 2]}'; do
    printf '%s' "$text" | xclip -selection clipboard
    sleep 0.7
done
head -c 400000 /dev/urandom | base64 | xclip -selection clipboard
sleep 1.5
kill -0 "$pid" || { echo "varnok died while capturing"; exit 1; }

kill -TERM "$pid"
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && { echo "varnok did not stop"; exit 1; }
if [ -s "$errors" ]; then
    echo "a normal run printed on standard error:"
    head -20 "$errors"
    exit 1
fi

# No tray: one line on standard error says how to reach varnok (the notice goes to the desktop's
# notifications, which this session does not have).
kill "$XSESSION_TRAY_PID"
wait "$XSESSION_TRAY_PID" 2>/dev/null || true
"$app" 2> "$errors" &
pid=$!
for _ in $(seq 1 100); do
    grep -q 'no tray icons' "$errors" && break
    sleep 0.1
done
sleep 1
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
if [ "$(grep -c 'no tray icons' "$errors")" != 1 ] || ! grep -q 'Press Shift+Super+V' "$errors" ||
   ! grep -q "$app settings" "$errors"; then
    echo "without a tray varnok did not say once how to reach it:"
    cat "$errors"
    exit 1
fi
rm -f "$errors"
