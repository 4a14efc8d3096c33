#!/usr/bin/env bash
# On an X server without XTest (run with XSESSION_XVFB_ARGS="-extension XTEST"), varnok cannot type into
# other applications: at start it says so, names what is missing and what it does instead, and offers only
# buttons that do something; the tray icon is there while the alert waits; the Privacy tab says what is
# missing. With a folder as second argument, screenshots of the alert and of the tab go
# there, named with the theme given as third argument (Dark by default).
set -euo pipefail
app="$1"
shots="${2:-}"
theme="${3:-Dark}"

conf="$XDG_CONFIG_HOME/varnok/varnok.conf"
[ "$theme" = Light ] && echo "varnok.themeMode=Light" >> "$conf"

. "$(dirname "$0")/../../scripts/xsession"
xsession_start_tray
pid=""
log=$(mktemp)
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    kill "$XSESSION_TRAY_PID" 2>/dev/null || true
    [ -n "${bus:-}" ] && kill "$bus" 2>/dev/null || true
    rm -f "$log"
}
trap cleanup EXIT
fail() {
    echo "app-no-xtest: $*"
    cat "$log"
    exit 1
}
wait_for() { # CONDITION MESSAGE
    for _ in $(seq 1 100); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    fail "$2"
}

extensions=$(xdpyinfo)
[[ "$extensions" == *XTEST* ]] && fail "the X server has XTest"
# A session bus of the test's own, for `varnok settings`.
dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile > /dev/null 2>&1 &
bus=$!
"$app" --verbose > "$log" 2>&1 &
pid=$!

wait_for 'grep -q "alert: Auto-Paste Unavailable on This Desktop" "$log"' "no alert at start"
line=$(grep "alert: Auto-Paste Unavailable" "$log")
[[ "$line" == *"This X server has no XTest extension, through which varnok types Ctrl+V into other applications."* ]] \
    || fail "the alert does not say what is missing: $line"
[[ "$line" == *"- Open Privacy Settings|Later" ]] || fail "the alert offers other buttons: $line"
alert() { xdotool search --onlyvisible --name '^varnok$' 2>/dev/null | head -1 || true; }
wait_for '[ -n "$(alert)" ]' "the alert did not show"
wait_for '[ -n "$(xsession_tray_icon varnok)" ]' "no tray icon while the alert waits"
sleep 1
alert=$(alert)
[ -n "$shots" ] && import -window "$alert" "$shots/alert-no-xtest-${theme,,}.png"

# What the Privacy tab says meanwhile (the bus is answered while the alert waits). The alert's own button
# takes a key press, which this X server cannot make: the unit tests press it.
"$app" settings privacy
settings() { xdotool search --onlyvisible --name '^varnok Settings$' 2>/dev/null | head -1 || true; }
wait_for '[ -n "$(settings)" ]' "the settings window did not open"
wait_for 'grep -q "settings: tab Privacy" "$log"' "the settings window did not show the Privacy tab"
sleep 1.5
if [ -n "$shots" ]; then
    xdotool windowmove "$alert" 1090 702 # the alert stays on top: out of the picture's way
    sleep 0.5
    import -window "$(settings)" "$shots/settings-privacy-no-xtest-${theme,,}.png"
fi
kill -0 "$pid" || fail "varnok ended"
echo "the alert says what is missing and offers its two buttons; the tray icon is there meanwhile"
