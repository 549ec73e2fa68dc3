#!/usr/bin/env bash
# Validates the desktop entry, then installs the build into a temporary prefix and checks that
# the menu finds what the entry names there: the entry itself, the command and the icon, as
# the scalable drawing and as a PNG of each size that its folder names.
# Usage: desktop_entry_test.sh BUILD_DIR DESKTOP_ENTRY
set -euo pipefail
build=$1
entry=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-desktop-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "desktop entry test: $*" >&2; exit 1; }

command -v desktop-file-validate >/dev/null ||
    fail "desktop-file-validate is missing (Debian package desktop-file-utils)"
desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"

field() { sed -n "s/^$1=//p" "$entry"; }
[ "$(field Exec)" = "vorna --window" ] || fail "the entry does not start the window"
[ "$(field Terminal)" = "false" ] || fail "the entry asks for a terminal"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -f "$prefix/share/applications/$(basename "$entry")" ] || fail "the entry is not installed"
[ -x "$prefix/bin/$(field Exec | cut -d' ' -f1)" ] || fail "the entry's command is not installed"

icons=$prefix/share/icons/hicolor
icon=$(field Icon)
grep -q '<svg' "$icons/scalable/apps/$icon.svg" || fail "no scalable icon $icon.svg"
# Bytes 17 to 24 of a PNG are its width and height, big-endian.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
for size in 16 32 48 64 128 256; do
    png=$icons/${size}x${size}/apps/$icon.png
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
    [ "$(png_size "$png")" = "${size}x${size}" ] || fail "$png is $(png_size "$png")"
done
echo "desktop entry test: 1 passed, 0 failed"
