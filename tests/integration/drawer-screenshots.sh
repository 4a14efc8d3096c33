#!/usr/bin/env bash
# Pictures of the drawer for the documentation, taken from the running application on a virtual desktop:
# the empty deck, cards of every kind, a card's menu with a hovered entry, a search without results, the
# new-board form, and ten boards with image previews off, in one theme.
#   tests/integration/run-in-xsession tests/integration/drawer-screenshots.sh build/bin/varnok docs/screenshots Dark
set -euo pipefail
app="$1"
shots="$2"
theme="${3:-Dark}"
suffix="${theme,,}"

fail() { echo "drawer-screenshots: $*"; exit 1; }
. "$(dirname "$0")/app-session.sh"
mkdir -p "$shots"
[ "$theme" = Light ] && echo "varnok.themeMode=Light" >> "$conf"

app_start "$app" "${TMPDIR:-/tmp}/varnok-screenshots.log"

show() {
    xdotool key super+shift+v
    wait_for '[ -n "$(drawer)" ]' "the drawer did not show"
    sleep 0.6
}
hide() {
    xdotool key Escape
    sleep 0.6
}
# The drawer with a band of the desktop above it.
shoot() {
    local panel
    panel=$(drawer)
    eval "$(xdotool getwindowgeometry --shell "$panel")"
    import -window root -crop "$(( WIDTH + 32 ))x$(( HEIGHT + 24 ))+$(( X - 16 ))+$(( Y - 20 ))" +repage "$shots/$1-$suffix.png"
    echo "$shots/$1-$suffix.png"
}

show
shoot drawer-empty
hide

# The copies come from a terminal in front, as they would on a desktop.
xterm -title Terminal -geometry 100x20+200+120 -e sleep 600 &
pids+=($!)
wait_for '[ -n "$(xdotool search --onlyvisible --name "^Terminal$" 2>/dev/null)" ]' "xterm did not appear"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Terminal$' | head -1)"
sleep 0.3
scratch=$(mktemp -d)
convert -size 960x600 gradient:'#0A84FF-#BF5AF2' -fill white -pointsize 64 -gravity center \
        -annotate 0 'varnok' "$scratch/picture.png"
copy_text() { printf '%s' "$1" | xclip -selection clipboard; sleep 0.8; }
printf 'file:///usr/share/common-licenses/GPL-3\r\n' | xclip -selection clipboard -t text/uri-list
sleep 0.8
xclip -selection clipboard -t image/png -i "$scratch/picture.png"
sleep 1.5
copy_text 'https://www.debian.org/releases/bookworm/'
copy_text '#FF9F0A'
copy_text "$(printf 'func greet(name: String) -> String {\n    // a => b, a >= b, a != b\n    return "Hello, \\(name)!"\n}')"
copy_text "$(printf 'const family = "👨‍👩‍👧‍👦"; // 🇫🇷 👍🏽\nlet greeting = "مرحبا بالعالم" -> done;')"
copy_text 'Family 👨‍👩‍👧‍👦, flag 🇫🇷, thumbs 👍🏽 and Arabic: مرحبا بالعالم'
copy_text 'Meeting moved to Thursday at 10:30, room 4B. Bring the printed agenda.'

show
shoot drawer-cards
# The first card's menu, with the pointer on its transform submenu and the submenu's first entry.
eval "$(xdotool getwindowgeometry --shell "$(drawer)")"
xdotool mousemove "$(( X + 143 ))" "$(( Y + 150 ))" click 3
sleep 0.6
xdotool mousemove "$(( X + 183 ))" "$(( Y + 150 + 79 ))"
sleep 0.8
xdotool mousemove "$(( X + 400 ))" "$(( Y + 150 + 79 ))"
sleep 0.2
xdotool mousemove "$(( X + 420 ))" "$(( Y + 150 + 79 ))"
sleep 0.6
shoot drawer-card-menu
xdotool key Escape
sleep 0.2
xdotool key Escape
sleep 0.4
xdotool mousemove 5 5
xdotool type --delay 40 'zzqx'
sleep 0.6
shoot drawer-no-results
xdotool key Escape
sleep 0.4
# The new-board button follows the chips; its place is read from the picture of the cards.
eval "$(xdotool getwindowgeometry --shell "$(drawer)")"
xdotool mousemove "$(( X + ${NEW_BOARD_X:-548} ))" "$(( Y + 33 ))" click 1
sleep 0.6
xdotool type --delay 40 'Work'
sleep 0.4
# The window has grown upwards to hold the form.
shoot drawer-new-board
xdotool key Escape
sleep 0.3
xdotool key Escape
sleep 0.5

# The far end of the row: the picture with its hairline border, the file.
show
xdotool key Right Right Right Right Right Right Right
sleep 0.8
shoot drawer-cards-end
hide

# Thirteen boards (more than fit beside the settings button, and more than a menu's height) and image previews off, at the next start.
kill "${pids[0]}"
wait "${pids[0]}" 2>/dev/null || true
store="$XDG_DATA_HOME/varnok/varnok.store"
emojis=("⚡️" "☕️" "❤️" "⭐️" "🛠️" "🏷️" "🚀" "💼" "📚" "🎨" "🔒" "🌐" "✨")
colors=("#BF5AF2" "#0A84FF" "#30D158" "#FF9F0A" "#FF453A" "#64D2FF" "#BF5AF2" "#0A84FF" "#30D158" "#FF9F0A" "#FF453A" "#64D2FF" "#BF5AF2")
titles=("Ideas" "Coffee" "Favourites and everything else worth keeping for later" "Starred" "Tools" "Labels" "Launch" "Work" "Reading" "Design" "Secrets" "Web" "Sparks")
for i in $(seq 0 12); do
    sqlite3 "$store" "INSERT INTO Pinboard (id, title, emoji, badgeColorHex, createdAt) VALUES
        ('00000000-0000-4000-8000-0000000000$(printf %02d "$i")', '${titles[$i]}', '${emojis[$i]}', '${colors[$i]}', $(( 1800000000 + i )))"
done
sqlite3 "$store" "UPDATE DeckItem SET pinboardID = '00000000-0000-4000-8000-000000000000' WHERE kindRaw = 'code'"
if grep -q '^varnok.showImagePreviews=' "$conf"; then
    sed -i 's/^varnok.showImagePreviews=.*/varnok.showImagePreviews=false/' "$conf"
else
    echo "varnok.showImagePreviews=false" >> "$conf"
fi
app_start "$app" "${TMPDIR:-/tmp}/varnok-screenshots.log"
sleep 1.5
show
xdotool key Right Right Right Right
sleep 0.8
shoot drawer-boards-hidden-image
# The chips overflow: the new-board form opens at the right edge, inside the screen.
eval "$(xdotool getwindowgeometry --shell "$(drawer)")"
xdotool mousemove "$(( X + WIDTH - ${NEW_BOARD_FROM_RIGHT:-100} ))" "$(( Y + 33 ))" click 1
sleep 0.6
xdotool type --delay 40 'Errands'
sleep 0.4
shoot drawer-new-board-many
xdotool key Escape
sleep 0.5
# A card's menu with the boards, emoji in colour, and the long title shortened.
eval "$(xdotool getwindowgeometry --shell "$(drawer)")"
xdotool mousemove "$(( X + 143 ))" "$(( Y + 150 ))" click 3
sleep 0.6
xdotool mousemove "$(( X + 183 ))" "$(( Y + 150 + ${BOARD_ITEM_Y:-104} ))"
sleep 0.8
xdotool mousemove "$(( X + 400 ))" "$(( Y + 150 + ${BOARD_ITEM_Y:-104} ))"
sleep 0.6
shoot drawer-board-menu
rm -rf "$scratch"
