# Helpers for the scripts that drive the running application on a virtual desktop. Source it after
# defining `fail MESSAGE`; processes added to `pids` are ended when the script exits.

pids=()
app_session_cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap app_session_cleanup EXIT

# The application's settings file, written by its first start.
conf="$XDG_CONFIG_HOME/varnok/varnok.conf"

# Starts the application ($1) with its output going to the file $2, and waits until it records copies and
# answers its shortcut.
app_start() {
    # The start-up steps are logged (only those): the drawer's shortcut is grabbed and the clipboard
    # watched once "monitor" is done, which on a loaded machine can be seconds after the settings file.
    QT_LOGGING_RULES="varnok.app.debug=true" "$1" > "$2" 2>&1 &
    pids+=($!)
    for _ in $(seq 1 200); do
        grep -q 'start-up: monitor done' "$2" 2>/dev/null && break
        sleep 0.1
    done
    sleep 0.3
}

# Waits up to 5 s for the condition (a command line) to hold, else fails with the message.
wait_for() {
    for _ in $(seq 1 50); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    fail "$2"
}

# The mapped drawer and settings windows, empty when there is none.
drawer() { xdotool search --onlyvisible --name '^varnok$' 2>/dev/null | head -1 || true; }
settings_window() { xdotool search --onlyvisible --name '^varnok Settings$' 2>/dev/null | head -1 || true; }

# Opens the settings window with a second start of the application ($1), which hands over to the running
# one; the window's id goes to `window`.
open_settings() {
    timeout 10 "$1" > /dev/null 2>&1 || true
    wait_for '[ -n "$(settings_window)" ]' "a second start did not open the settings window"
    window=$(settings_window)
}

# The place of a window's client area on the screen in X, Y, WIDTH and HEIGHT (xdotool reports decorated
# windows off by their frame).
client_geometry() {
    local info
    info=$(xwininfo -id "$1")
    X=$(awk '/Absolute upper-left X/ { print $4 }' <<< "$info")
    Y=$(awk '/Absolute upper-left Y/ { print $4 }' <<< "$info")
    WIDTH=$(awk '/Width:/ { print $2 }' <<< "$info")
    HEIGHT=$(awk '/Height:/ { print $2 }' <<< "$info")
}

# Starts a text entry titled Target, whose answer goes to the file $entry_out, and brings it to the front;
# its window is $target and its process $zenity_pid.
start_entry() {
    entry_out=$(mktemp)
    zenity --entry --title "Target" --text "Paste here" > "$entry_out" 2>/dev/null &
    zenity_pid=$!
    pids+=($zenity_pid)
    wait_for '[ -n "$(xdotool search --onlyvisible --name "^Target$" 2>/dev/null)" ]' "zenity did not appear"
    target=$(xdotool search --onlyvisible --name '^Target$' | head -1)
    xdotool windowactivate --sync "$target"
    sleep 0.3
}
