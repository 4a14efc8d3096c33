#!/usr/bin/env bash
# Pictures of the six settings tabs for the documentation, in one theme, from the running application:
#   tests/integration/run-in-xsession tests/integration/settings-screenshots.sh build/bin/varnok docs/screenshots Dark
set -euo pipefail
app="$1"
shots="$2"
theme="${3:-Dark}"
suffix="${theme,,}"

fail() { echo "settings-screenshots: $*"; exit 1; }
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
mkdir -p "$shots"
conf="$XDG_CONFIG_HOME/varnok/varnok.conf"
[ "$theme" = Light ] && echo "varnok.themeMode=Light" >> "$conf"

# Two sensitive applications installed for the user, so that the Ignore Applications tab lists them.
mkdir -p "$XDG_DATA_HOME/applications"
printf '[Desktop Entry]\nType=Application\nName=KeePassXC\nExec=true\nIcon=dialog-password\n' \
    > "$XDG_DATA_HOME/applications/org.keepassxc.KeePassXC.desktop"
printf '[Desktop Entry]\nType=Application\nName=Terminal\nExec=true\nIcon=utilities-terminal\n' \
    > "$XDG_DATA_HOME/applications/org.gnome.Terminal.desktop"

"$app" > "${TMPDIR:-/tmp}/varnok-settings-shots.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
    grep -q '^varnok.drawerShortcutModifiers=' "$conf" 2>/dev/null && break
    sleep 0.1
done
sleep 0.5
# A few clips, so that the statistics have something to count.
for text in "first clip" "https://www.debian.org/" "#0A84FF" "let answer = 42"; do
    printf '%s' "$text" | xclip -selection clipboard
    sleep 0.8
done

timeout 10 "$app" > /dev/null 2>&1 || true
window=""
for _ in $(seq 1 50); do
    window=$(xdotool search --onlyvisible --name '^varnok Settings$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "the settings window did not open"
sleep 0.8
X=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print $4 }')
Y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $4 }')
i=0
for tab in general updates privacy ignore-applications shortcuts statistics; do
    xdotool mousemove "$(( X + 100 ))" "$(( Y + 52 + 16 + i * 34 ))" click 1
    sleep 0.8
    import -window "$window" "$shots/settings-$tab-$suffix.png"
    echo "$shots/settings-$tab-$suffix.png"
    i=$(( i + 1 ))
done
