#!/bin/sh
# Delay from a key sent to tmux (the send-keys command started) until the terminal test
# card has its PC form, over a number of keys; the card stamps each key with the wall clock.
# Usage: bench/key_latency.sh [path/to/terminal_card] [keys]
set -eu
card=${1:-build/release/tests/e2e/terminal_card}
count=${2:-50}
socket=vorna-bench-keys-$$
folder=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$folder"' EXIT

LANG=C.UTF-8 tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s keys \
    "env TERM=xterm-256color LANG=C.UTF-8 '$card' '$folder/keys'"
until tmux -L "$socket" capture-pane -p -t keys | grep -q READY; do sleep 0.05; done

measure() { # key name, expected line prefix
    : >"$folder/sent"
    i=0
    while [ "$i" -lt "$count" ]; do
        lines=$(wc -l <"$folder/keys")
        sent=$(date +%s%6N)
        tmux -L "$socket" send-keys -t keys "$1"
        while [ "$(wc -l <"$folder/keys")" -le "$lines" ]; do :; done
        received=$(tail -n 1 "$folder/keys" | awk '{ print $3 }')
        echo $((received - sent)) >>"$folder/sent"
        i=$((i + 1))
    done
    sort -n "$folder/sent" | awk -v key="$1" '{ v[NR] = $1 } END {
        printf "%-7s %d keys: min %.2f ms, median %.2f ms, max %.2f ms\n",
            key, NR, v[1] / 1000, v[int((NR + 1) / 2)] / 1000, v[NR] / 1000 }'
}

measure a
measure Up
measure Escape
