#!/usr/bin/env bash
# varnok from the command line, over a session bus of the test's own: without a running instance every
# command ends with status 2 and says how to start one; with one, `add` (an argument or standard input)
# records clips that `list --json` shows newest first, files and pictures are added as copies of them,
# `search` filters as the drawer does, bad arguments end with status 1, a second start hands over over the
# bus, `toggle` shows and hides the drawer, and `quit` ends the application.
set -euo pipefail
app="$1"

fail() { echo "command-line: $*"; exit 1; }
. "$(dirname "$0")/app-session.sh"

# A session bus at the address the session advertises.
dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile > /dev/null 2>&1 &
pids+=($!)
wait_for '[ -S "${DBUS_SESSION_BUS_ADDRESS#unix:path=}" ]' "the session bus did not start"

expect_status() { # STATUS COMMAND...
    local want="$1" status=0
    shift
    "$@" > "$out" 2>&1 || status=$?
    [ "$status" = "$want" ] || fail "'${*:2}' ended with $status, not $want: $(cat "$out")"
}
out=$(mktemp)

# No running varnok: status 2 and a way forward, for every command; also without any bus.
for command in toggle show hide "add x" "add --file /etc/hostname" list "search x" "copy 1" "paste 1" \
    "pin 1" "unpin 1" "delete 1" clear settings quit; do
    # shellcheck disable=SC2086
    expect_status 2 "$app" $command
    grep -q "is not running" "$out" || fail "'$command' without an instance said: $(cat "$out")"
done
expect_status 2 env -u DBUS_SESSION_BUS_ADDRESS "$app" list
expect_status 1 "$app" list -n zero
grep -q "list -n takes a whole number" "$out" || fail "a bad count said: $(cat "$out")"

app_start "$app" "${TMPDIR:-/tmp}/varnok-command-line.log"
app_pid=${pids[-1]}
# Without a session bus a command tells that varnok runs but cannot be reached, not that it is not running.
for command in list quit; do
    expect_status 2 env DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/no-bus-here" "$app" $command
    grep -q "no session bus" "$out" || fail "'$command' without a bus said: $(cat "$out")"
done
kill -0 "$app_pid" || fail "varnok ended although the quit could not reach it"

signals=$(mktemp)
dbus-monitor --session "type='signal',interface='app.varnok.Varnok1'" > "$signals" 2>/dev/null &
pids+=($!)
sleep 0.5
expect_status 0 "$app" add "from the command line"
printf 'from standard input' | "$app" add - || fail "add - failed"
expect_status 0 "$app" list --json -n 5
first=$(grep -o '"preview":"[^"]*"' "$out" | head -1)
second=$(grep -o '"preview":"[^"]*"' "$out" | sed -n 2p)
[ "$first" = '"preview":"from standard input"' ] || fail "newest clip: $first ($(cat "$out"))"
[ "$second" = '"preview":"from the command line"' ] || fail "second clip: $second"
grep -q '"source":"Command Line"' "$out" || fail "the clips do not say where they came from: $(cat "$out")"
expect_status 0 "$app" list -n 1
grep -q "from standard input" "$out" || fail "list for people: $(cat "$out")"
# The same text again is the same clip, moved to the front.
expect_status 0 "$app" add "from the command line"
expect_status 0 "$app" list --json
[ "$(grep -o '"preview":"from the command line"' "$out" | wc -l)" = 1 ] || fail "a copy again made a second clip"
expect_status 1 "$app" add ""
grep -q "empty" "$out" || fail "an empty text said: $(cat "$out")"

# copy: the clip's text on the clipboard, no new clip.
expect_status 0 "$app" copy 2
wait_for '[ "$(xclip -selection clipboard -o 2>/dev/null)" = "from standard input" ]' \
    "copy 2 did not put the second clip on the clipboard"
sleep 1
expect_status 0 "$app" list --json
[ "$(grep -o '"preview"' "$out" | wc -l)" = 2 ] || fail "copy made a clip: $(cat "$out")"
expect_status 3 "$app" copy 99
grep -q "no clip 99" "$out" || fail "copy 99 said: $(cat "$out")"
grep -q "member=ClipAdded" "$signals" || fail "no ClipAdded signal: $(cat "$signals")"
expect_status 1 "$app" pin not-a-clip
expect_status 1 "$app" pin

# pin, delete by id, clear: the pinned clip stays.
expect_status 0 "$app" pin 2
expect_status 0 "$app" list --json -n 1
expect_status 0 "$app" add "third"
expect_status 0 "$app" list --json -n 1
third_id=$(grep -o '"id":"[^"]*"' "$out" | head -1 | cut -d'"' -f4)
expect_status 0 "$app" delete "$third_id"
expect_status 3 "$app" delete "$third_id"
expect_status 0 "$app" list --json
grep -q '"pinned":true' "$out" || fail "pin 2 did not pin: $(cat "$out")"
expect_status 0 "$app" clear
grep -q "^1 clips deleted" "$out" || fail "clear said: $(cat "$out")"
expect_status 0 "$app" list --json
[ "$(grep -o '"preview"' "$out" | wc -l)" = 1 ] && grep -q '"pinned":true' "$out" \
    || fail "clear kept the wrong clips: $(cat "$out")"

grep -q "member=ClipChanged" "$signals" || fail "no ClipChanged signal after pin"

# settings: the window comes up; an unknown tab names the real ones.
expect_status 1 "$app" settings nowhere
grep -q "The tabs are: General" "$out" || fail "settings nowhere said: $(cat "$out")"
expect_status 0 "$app" settings ignore-applications
wait_for '[ -n "$(settings_window)" ]' "settings did not open the settings window"
xdotool windowactivate --sync "$(settings_window)" key Escape
wait_for '[ -z "$(settings_window)" ]' "the settings window did not close"

# paste: the one clip left, the pinned one, into the text entry in front.
start_entry
sleep 0.2
expect_status 0 "$app" paste 1
sleep 1.5
xdotool windowactivate --sync "$target" key Return
wait "$zenity_pid" || true
[ "$(cat "$entry_out")" = "from standard input" ] || fail "paste 1 put '$(cat "$entry_out")' in the entry"

# add --file and --image: the clips a copy of them makes; search with the drawer's filters.
scratch=$(mktemp -d)
printf 'notes' > "$scratch/notes.txt"
convert -size 64x48 xc:red "$scratch/red.png"
(cd "$scratch" && expect_status 0 "$app" add --file notes.txt)
(cd "$scratch" && expect_status 0 "$app" add --image red.png)
wait_for '"$app" list --json -n 1 | jq -e ".[0].kind == \"image\"" > /dev/null' "add --image made no image clip"
expect_status 0 "$app" list --json -n 2
jq -e '.[0].preview == "Screenshot / Image" and .[1].kind == "file" and .[1].preview == "notes.txt"' "$out" \
    > /dev/null || fail "add --file/--image recorded: $(cat "$out")"
# The same picture again, through standard input: the same clip, not a second one.
"$app" add --image - < "$scratch/red.png" || fail "add --image - failed"
expect_status 0 "$app" search "" --kind image --json
[ "$(jq length "$out")" = 1 ] || fail "the same picture made a second clip: $(cat "$out")"
expect_status 1 "$app" add --image "$scratch/notes.txt"
grep -q "not a picture" "$out" || fail "a text file as a picture said: $(cat "$out")"
expect_status 1 "$app" add --file "$scratch/missing.txt"
grep -q "no file or folder" "$out" || fail "a missing file said: $(cat "$out")"
expect_status 0 "$app" search notes --json
jq -e 'length == 1 and .[0].kind == "file"' "$out" > /dev/null || fail "search notes found: $(cat "$out")"
expect_status 0 "$app" search "" --pinned --json
jq -e 'length == 1 and .[0].pinned' "$out" > /dev/null || fail "search --pinned found: $(cat "$out")"
expect_status 0 "$app" search "STANDARD" --kind text
grep -q "from standard input" "$out" || fail "search for people found: $(cat "$out")"
expect_status 0 "$app" search nothing-like-this --json
[ "$(cat "$out")" = "[]" ] || fail "a search without matches said: $(cat "$out")"
expect_status 1 "$app" search x --kind poem

# A second start, even with a runtime folder of its own, finds the running one by its name on the bus and
# brings up its settings window.
XDG_RUNTIME_DIR="$scratch" timeout 20 "$app" > "$out" 2>&1 || fail "a second start ended with $?: $(cat "$out")"
wait_for '[ -n "$(settings_window)" ]' "a second start did not bring up the settings window"
kill -0 "$app_pid" || fail "the running varnok ended"
xdotool windowactivate --sync "$(settings_window)" key Escape
wait_for '[ -z "$(settings_window)" ]' "the settings window did not close"

# The interface on the bus is the one described in docs/.
dbus-send --session --print-reply --dest=app.varnok.Varnok /app/varnok/Varnok \
    org.freedesktop.DBus.Introspectable.Introspect > "$out"
for method in $(grep -o '<method name="[A-Za-z]*"' "$(dirname "$0")/../../docs/app.varnok.Varnok1.xml" | cut -d'"' -f2); do
    grep -q "<method name=\"$method\"" "$out" || fail "the bus has no method $method"
done
dbus-send --session --print-reply --dest=app.varnok.Varnok /app/varnok/Varnok app.varnok.Varnok1.List int32:0 \
    > "$out" 2>&1 && fail "List 0 was accepted"
grep -q "InvalidArgs" "$out" || fail "List 0 did not get InvalidArgs: $(cat "$out")"

expect_status 0 "$app" toggle
wait_for '[ -n "$(drawer)" ]' "toggle did not show the drawer"
sleep 0.5
expect_status 0 "$app" toggle
wait_for '[ -z "$(drawer)" ]' "toggle did not hide the drawer"

# A start while the running varnok quits (as the updater's relaunch does, 0.6 s into the quit) waits for it
# to end and runs in its place. Here the quit takes seconds: another program holds the store's write lock, so
# saving the clip just added waits for it.
store="$XDG_DATA_HOME/varnok/varnok.store"
for delay in 0.1 0.6; do
    printf '.timeout 10000\nBEGIN IMMEDIATE;\nUPDATE Metadata SET value = value;\n.system sleep 4\nCOMMIT;\n' \
        | sqlite3 "$store" > /dev/null &
    sleep 0.3
    expect_status 0 "$app" add "saved while the store is locked $delay"
    "$app" quit > /dev/null 2>&1 &
    sleep "$delay"
    kill -0 "$app_pid" 2>/dev/null || fail "the quit was not held up (the test needs it to be)"
    "$app" > "${TMPDIR:-/tmp}/varnok-restart-$delay.log" 2>&1 &
    new_pid=$!
    pids+=($new_pid)
    for _ in $(seq 1 100); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "the quitting varnok did not end"
    for _ in $(seq 1 100); do
        "$app" list > /dev/null 2>&1 && break
        kill -0 "$new_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$new_pid" 2>/dev/null \
        || fail "a start $delay s into a quit ended ($(cat "${TMPDIR:-/tmp}/varnok-restart-$delay.log"))"
    expect_status 0 "$app" list
    app_pid=$new_pid
done

expect_status 0 "$app" quit
wait_for '! kill -0 "$app_pid" 2>/dev/null' "quit did not end varnok"
echo "command line: all answers as expected"
