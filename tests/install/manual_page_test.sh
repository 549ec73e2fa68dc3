#!/usr/bin/env bash
# The manual page as man, groff and mandoc show it: no warning from any of them; under the C
# locale nothing but ASCII, with the PC's signs of the legend as their ASCII stand-ins, and
# under a UTF-8 locale the signs themselves. Every option that PROGRAM --help lists has its
# entry in OPTIONS, and each part of the help's entry is a whole part of that entry.
# Usage: manual_page_test.sh MANUAL_PAGE PROGRAM
set -euo pipefail
page=$1
program=$2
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

# The parts of option entries, a line each, as "--option<TAB>part": an entry's text cut at every
# mark of punctuation, in lower case, its blanks made single. An entry starts with a line whose
# first mark is the option's dash, left of column TEXT + 1, where its text starts: on the same
# line where the option leaves room, otherwise on the next. The text of --help's entries starts
# at column 22; that of the manual page's, shown on one long line a paragraph, at column 15.
entry_parts() {
    awk -v start="$1" -v text="$2" '
        function flush() {
            if (option != "") {
                gsub(/ +/, " ", body)
                n = split(tolower(body), parts, /[,;:.()]/)
                for (i = 1; i <= n; i++) {
                    gsub(/^ +| +$/, "", parts[i])
                    if (parts[i] != "") print option "\t" parts[i]
                }
            }
            option = ""
            body = ""
        }
        /^[^ ]/ { flush(); if ($0 ~ start) inside = 1; else if (seen) inside = 0; next }
        !inside { next }
        match($0, /^ +-/) && RLENGTH <= text {
            flush()
            match($0, /--[a-z][a-z-]*/)
            option = substr($0, RSTART, RLENGTH)
            seen = 1
            # The text beside the option where it leaves room, otherwise on the next line.
            if (substr($0, text, 1) == " ") body = substr($0, text + 1)
            next
        }
        substr($0, 1, text) ~ "^ +$" && option != "" { body = body " " substr($0, text + 1); next }
        { flush() }
        END { flush() }'
}
"$program" --help | entry_parts '^Usage:' 21 >"$work/help-parts"
[ -s "$work/help-parts" ] || fail "$program --help lists no option"
LC_ALL=C MANWIDTH=4000 man -l "$page" | entry_parts '^OPTIONS$' 14 >"$work/manual-parts"
cut -f1 "$work/help-parts" | sort -u | while read -r option; do
    grep -q "^$option	" "$work/manual-parts" || fail "OPTIONS has no entry for $option"
done
missing=$(grep -vxFf "$work/manual-parts" "$work/help-parts" || true)
[ -z "$missing" ] || fail "parts of --help's entries that OPTIONS lacks whole: $missing"

# The title line's date is the package test's to check.
mandoc -Tlint -Wwarning "$page" | grep -v ":1:[0-9]*: " >"$work/lint" || true
[ ! -s "$work/lint" ] || fail "mandoc -Tlint: $(head -5 "$work/lint")"
echo "manual page test: passed"
