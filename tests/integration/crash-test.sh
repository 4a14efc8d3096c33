#!/usr/bin/env bash
# Kills the running application with SIGKILL at random moments while copies arrive, ROUNDS times (200 when
# run by hand, fewer in CI). After every round the store must pass SQLite's integrity check and still hold
# every clip it had committed before the kill. In every round another program opens the store while varnok
# runs, and a copy made after that must reach the store file.
#   crash-test.sh APP [ROUNDS]   (run inside tests/integration/run-in-xsession)
set -euo pipefail
app="$1"
rounds="${2:-200}"
store="$XDG_DATA_HOME/varnok/varnok.store"
committed=$(mktemp)
now=$(mktemp)
log=$(mktemp)
trap 'rm -f "$committed" "$now" "$log"' EXIT

for round in $(seq 1 "$rounds"); do
    "$app" >"$log" 2>&1 &
    pid=$!
    sleep 0.8
    for n in $(seq 1 $((RANDOM % 8 + 2))); do
        printf 'round %s copy %s %s' "$round" "$n" "$RANDOM" | xclip -selection clipboard
        sleep 0.$((RANDOM % 6 + 1))
    done
    # Another program opens and closes the store while varnok runs (as a backup tool or the sqlite3 tool
    # would); a copy made afterwards must still reach the file that every other program reads.
    sqlite3 "$store" 'SELECT count(*) FROM DeckItem' >/dev/null 2>&1 || true
    marker="round $round after a reader $RANDOM"
    printf '%s' "$marker" | xclip -selection clipboard
    found=0
    for _ in $(seq 1 100); do
        if [ "$(sqlite3 -readonly "$store" "SELECT count(*) FROM DeckItem WHERE previewText = '$marker'" 2>/dev/null)" = 1 ]; then
            found=1
            break
        fi
        sleep 0.1
    done
    if [ "$found" != 1 ]; then
        echo "round $round: a copy made after another program read the store never reached the store file"
        exit 1
    fi
    sleep 0.$((RANDOM % 9))
    # What the store holds right now is committed; the kill may only add to it.
    sqlite3 "$store" 'SELECT contentHash FROM DeckItem' 2>/dev/null | sort >>"$committed" || true
    if ! kill -KILL "$pid" 2>/dev/null; then
        wait "$pid" && status=0 || status=$?
        echo "round $round: varnok ended by itself (status $status) before the kill:"
        cat "$log"
        exit 1
    fi
    wait "$pid" 2>/dev/null || true

    verdict=$(sqlite3 "$store" 'PRAGMA integrity_check')
    if [ "$verdict" != ok ]; then
        echo "round $round: integrity check says: $verdict"
        exit 1
    fi
    sqlite3 "$store" 'SELECT contentHash FROM DeckItem' | sort >"$now"
    missing=$(sort -u "$committed" | comm -23 - "$now" | wc -l)
    if [ "$missing" != 0 ]; then
        echo "round $round: $missing committed clips are missing"
        exit 1
    fi
done
echo "crash test: $rounds rounds, $(wc -l <"$now") clips, store intact"
