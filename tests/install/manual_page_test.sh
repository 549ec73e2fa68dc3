#!/usr/bin/env bash
# The manual page as man, groff and mandoc show it: no warning from any of them; under the C
# locale nothing but ASCII, with the PC's signs of the legend as their ASCII stand-ins, and
# under a UTF-8 locale the signs themselves.
# Usage: manual_page_test.sh MANUAL_PAGE
set -euo pipefail
page=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-manual-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "manual page test: $*" >&2; exit 1; }

for tool in man:man-db groff:groff-base mandoc:mandoc; do
    command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is missing (Debian package ${tool#*:})"
done
export MANPAGER=cat MANWIDTH=80

# shows LOCALE: the page as man shows it under LOCALE, failing on any warning.
shows() {
    LC_ALL=$1 man -l "$page" >"$work/shown" 2>"$work/warnings" || fail "man -l failed under $1"
    [ ! -s "$work/warnings" ] || fail "man warns under $1: $(head -5 "$work/warnings")"
}

# legend: the lines of the legend, from the walls to the open floor.
legend() {
    sed -n '/The plan draws/,/open floor/p' "$work/shown"
}

shows C
if LC_ALL=C grep -n '[^ -~]' "$work/shown" >"$work/wide"; then
    fail "under the C locale the page shows more than ASCII: $(head -3 "$work/wide")"
fi
legend | grep -q -- '^ *- | + + + + + + + +$' || fail "no ASCII walls in the legend: $(legend)"
legend | grep -q '^ *W O  *a statue$' || fail "no ASCII statue in the legend: $(legend)"

shows C.UTF-8
legend | grep -q '─ │ ┌ ┐ └ ┘ ├ ┤ ┬ ┴' || fail "no walls in the legend: $(legend)"
legend | grep -q 'Ω Θ  *a statue' || fail "no statue in the legend: $(legend)"

for device in ascii utf8; do
    groff -man -T"$device" -ww "$page" >/dev/null 2>"$work/warnings"
    [ ! -s "$work/warnings" ] || fail "groff -T$device warns: $(head -5 "$work/warnings")"
done

# The title line's date is the package test's to check.
mandoc -Tlint -Wwarning "$page" | grep -v ":1:[0-9]*: " >"$work/lint" || true
[ ! -s "$work/lint" ] || fail "mandoc -Tlint: $(head -5 "$work/lint")"
echo "manual page test: passed"
