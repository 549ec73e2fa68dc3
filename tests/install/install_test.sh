#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the layout and the launcher: it makes
# the player's game folder from the installed data, refreshes the sites and the template, and
# never overwrites the best-game file.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-install-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in bin/vorna libexec/vorna/vorna libexec/vorna/vorna-launch share/man/man6/vorna.6 \
    share/vorna/VORNA.S1 share/vorna/VORNA.S10 share/vorna/VORNA.SCR share/vorna/VORNA.TOP; do
    [ -e "$work/prefix/$file" ] || fail "$file is not installed"
done
[ -x "$work/prefix/bin/vorna" ] || fail "bin/vorna is not executable"

# The launcher, given a stand-in for the game that tells where it runs.
launch() {
    XDG_DATA_HOME="$work/data" "$work/prefix/libexec/vorna/vorna-launch" /bin/pwd \
        "$work/prefix/share/vorna"
}
folder="$work/data/vorna"
[ "$(launch)" = "$folder" ] || fail "the game does not run in $folder"
cmp -s "$folder/VORNA.S3" "$work/prefix/share/vorna/VORNA.S3" || fail "VORNA.S3 not copied"
cmp -s "$folder/VORNA.TOP" "$work/prefix/share/vorna/VORNA.TOP" || fail "VORNA.TOP not made"

printf '31000\r\n' > "$folder/VORNA.TOP"
printf 'changed' > "$folder/VORNA.SCR"
launch >/dev/null
[ "$(cat "$folder/VORNA.TOP")" = $'31000\r' ] || fail "the best-game file was overwritten"
cmp -s "$folder/VORNA.SCR" "$work/prefix/share/vorna/VORNA.SCR" || fail "VORNA.SCR not refreshed"

# The installed command finds its launcher and data wherever the prefix lies.
grep -q 'libexec/vorna/vorna-launch' "$work/prefix/bin/vorna" || fail "bin/vorna does not launch"
grep -q '^\.TH VORNA 6' "$work/prefix/share/man/man6/vorna.6" || fail "vorna.6 is no manual page"
echo "install test: 1 passed, 0 failed"
