#!/usr/bin/env bash
# Pictures of the six settings tabs for the documentation, in one theme, from the running application:
#   tests/integration/run-in-xsession tests/integration/settings-screenshots.sh build/bin/varnok docs/screenshots Dark
set -euo pipefail
app="$1"
shots="$2"
theme="${3:-Dark}"
suffix="${theme,,}"

fail() { echo "settings-screenshots: $*"; exit 1; }
# As installed: a copy outside the build folder, from where varnok would not offer to open at login.
installed="$(mktemp -d)/varnok"
cp "$app" "$installed"
app="$installed"
. "$(dirname "$0")/app-session.sh"
mkdir -p "$shots"
[ "$theme" = Light ] && echo "varnok.themeMode=Light" >> "$conf"

# Two sensitive applications installed for the user, so that the Ignore Applications tab lists them.
mkdir -p "$XDG_DATA_HOME/applications"
printf '[Desktop Entry]\nType=Application\nName=KeePassXC\nExec=true\nIcon=dialog-password\n' \
    > "$XDG_DATA_HOME/applications/org.keepassxc.KeePassXC.desktop"
printf '[Desktop Entry]\nType=Application\nName=Terminal\nExec=true\nIcon=utilities-terminal\n' \
    > "$XDG_DATA_HOME/applications/org.gnome.Terminal.desktop"

app_start "$app" "${TMPDIR:-/tmp}/varnok-settings-shots.log"
# A few clips, so that the statistics have something to count.
for text in "first clip" "https://www.debian.org/" "#0A84FF" "let answer = 42"; do
    printf '%s' "$text" | xclip -selection clipboard
    sleep 0.8
done

open_settings "$app"
sleep 0.8
client_geometry "$window"
i=0
for tab in general updates privacy ignore-applications shortcuts statistics; do
    xdotool mousemove "$(( X + 100 ))" "$(( Y + 52 + 16 + i * 34 ))" click 1
    sleep 0.8
    import -window "$window" "$shots/settings-$tab-$suffix.png"
    echo "$shots/settings-$tab-$suffix.png"
    i=$(( i + 1 ))
done

# "Add App...": the installed applications by name.
xdotool mousemove "$(( X + 100 ))" "$(( Y + 52 + 16 + 3 * 34 ))" click 1
sleep 0.8
xdotool mousemove "$(( X + 664 ))" "$(( Y + 88 ))" click 1
wait_for 'xdotool search --name "^Add App$" > /dev/null' "the Add App dialog did not open"
sleep 0.8
chooser=$(xdotool search --name "^Add App$" | head -1)
import -window "$chooser" "$shots/settings-add-app-$suffix.png"
echo "$shots/settings-add-app-$suffix.png"
xdotool key --window "$chooser" Escape
wait_for '! xdotool search --name "^Add App$" > /dev/null' "the Add App dialog did not close"

# A newer release known from an earlier check, in a build that does not update itself: the Updates tab says
# how to get it.
first=${pids[-1]}
"$app" quit > /dev/null 2>&1 || kill "$first"
wait_for '! kill -0 "$first" 2>/dev/null' "varnok did not quit"
release='{"version":"0.2.0","buildNumber":999,"releaseDate":"2026-12-01","downloadURL":"https://updates.varnok.app/varnok-0.2.0.tar.gz","sha256":"0000000000000000000000000000000000000000000000000000000000000000","releaseNotes":"Faster search in every script."}'
printf 'varnok.updates.availableRelease="%s"\n' "${release//\"/\\\"}" >> "$conf"
app_start "$app" "${TMPDIR:-/tmp}/varnok-settings-shots.log"
open_settings "$app"
sleep 0.8
client_geometry "$window"
xdotool mousemove "$(( X + 100 ))" "$(( Y + 52 + 16 + 34 ))" click 1
sleep 0.8
import -window "$window" "$shots/settings-updates-available-$suffix.png"
echo "$shots/settings-updates-available-$suffix.png"
