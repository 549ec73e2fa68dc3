#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the layout and the installed command: it
# answers --version (with the version its manual page names), finds its data from its own place
# (share/vorna, or share/games/vorna for a program in games, as Debian lays games out), makes the
# player's game folder from that data, refreshes the sites and the template, and never
# overwrites the best-game file. The games run in a tmux pane of their own.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-install-XXXXXX")
socket=vorna-install-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

fail() { echo "install test: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/vorna share/man/man6/vorna.6 share/vorna/VORNA.S1 share/vorna/VORNA.S10 \
    share/vorna/VORNA.SCR share/vorna/VORNA.TOP; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/bin/vorna" ] || fail "bin/vorna is not executable"
[ "$(head -c 4 "$prefix/bin/vorna" | od -An -c | tr -d ' ')" = '177ELF' ] ||
    fail "bin/vorna is not the program itself"
[ ! -e "$prefix/libexec" ] || fail "something is installed in libexec"
version=$("$prefix/bin/vorna" --version)
[[ $version =~ ^vorna\ [0-9.]+$ ]] || fail "vorna --version says no version: $version"
grep -q "^\\.TH VORNA 6 .* \"$version\" " "$prefix/share/man/man6/vorna.6" ||
    fail "vorna.6 is no manual page of $version"

pane_shows() {
    local tries
    for tries in $(seq 100); do
        tmux -L "$socket" capture-pane -p -t main 2>/dev/null | grep -q "$1" && return 0
        sleep 0.1
    done
    echo "after $tries tries:" >&2
    tmux -L "$socket" capture-pane -p -t main >&2 2>/dev/null || true
    return 1
}

# Plays one game of PROGRAM with XDG_DATA_HOME=DATA_HOME, from its briefing to its end.
play() {
    local program=$1 data_home=$2
    rm -f "$work/status"
    tmux -L "$socket" -f /dev/null new-session -d -s main -x 80 -y 25 \
        "env TERM=xterm-256color LANG=C.UTF-8 SDL_AUDIODRIVER=dummy XDG_DATA_HOME='$data_home' \
            '$program' 2> '$work/stderr'; echo \$? > '$work/status'"
    pane_shows 'BRIEFING FOR THE EXPEDITION LEADER' || fail "$program shows no briefing"
    tmux -L "$socket" send-keys -t main Space
    pane_shows 'MONEY LEFT' || fail "$program does not start the expedition"
    tmux -L "$socket" send-keys -t main Escape
    pane_shows 'THANKS FOR PLAYING' || fail "$program shows no closing screen"
    tmux -L "$socket" send-keys -t main Space
    local tries
    for tries in $(seq 100); do
        [ -s "$work/status" ] && break
        sleep 0.1
    done
    [ "$(cat "$work/status" 2>/dev/null)" = 0 ] ||
        fail "$program did not end well after $tries tries: $(cat "$work/stderr")"
}

folder="$work/data/vorna"
play "$prefix/bin/vorna" "$work/data"
[ "$(stat -c %a "$folder")" = 700 ] || fail "the game folder is not the player's alone"
cmp -s "$folder/VORNA.S3" "$prefix/share/vorna/VORNA.S3" || fail "VORNA.S3 not copied"
cmp -s "$folder/VORNA.SCR" "$prefix/share/vorna/VORNA.SCR" || fail "VORNA.SCR not copied"

printf '31000\r\n' > "$folder/VORNA.TOP"
printf 'changed' > "$folder/VORNA.SCR"
play "$prefix/bin/vorna" "$work/data"
[ "$(cat "$folder/VORNA.TOP")" = $'31000\r' ] || fail "the best-game file was overwritten"
cmp -s "$folder/VORNA.SCR" "$prefix/share/vorna/VORNA.SCR" || fail "VORNA.SCR not refreshed"

# The Debian games layout: the program in games, its data in share/games/vorna.
games=$work/games-prefix
mkdir -p "$games/games" "$games/share/games"
cp "$prefix/bin/vorna" "$games/games/vorna"
cp -r "$prefix/share/vorna" "$games/share/games/vorna"
play "$games/games/vorna" "$work/games-data"
cmp -s "$work/games-data/vorna/VORNA.S1" "$games/share/games/vorna/VORNA.S1" ||
    fail "the games layout's data is not found"
echo "install test: 1 passed, 0 failed"
