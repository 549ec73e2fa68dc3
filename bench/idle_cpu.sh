#!/bin/sh
# Whole-process CPU of the terminal test card while it waits for keys in an 80x25 tmux pane,
# over 10 seconds, read from /proc/<pid>/stat (utime + stime).
# Usage: bench/idle_cpu.sh [path/to/terminal_card] [wait-per-call-ms...]
set -eu
card=${1:-build/release/tests/e2e/terminal_card}
shift 2>/dev/null || true
waits=${*:-1000 10 1}
seconds=10
socket=vorna-bench-idle-$$
folder=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$folder"' EXIT

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

for wait in $waits; do
    rm -f "$folder/keys"
    LANG=C.UTF-8 tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s "idle$wait" \
        "env TERM=xterm-256color LANG=C.UTF-8 '$card' '$folder/keys' $wait"
    until tmux -L "$socket" capture-pane -p -t "idle$wait" | grep -q READY; do sleep 0.05; done
    pid=$(awk '/^pid/ { print $2 }' "$folder/keys")
    before=$(ticks "$pid")
    sleep "$seconds"
    after=$(ticks "$pid")
    awk -v d=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s=$seconds -v w="$wait" \
        'BEGIN { printf "waits of %5d ms: %d ticks in %d s = %.3f%% of one core\n", w, d, s, 100 * d / hz / s }'
    tmux -L "$socket" kill-session -t "idle$wait"
done
