#!/usr/bin/env bash
# Makes the Debian package from the build under test with its own CPack configuration, into a
# folder of the test's own, and checks it: its name; its files, folders, owners and modes, in
# Debian's games layout and nothing more; its control fields, with a dependency for every
# library the program links and a recommendation for every one it loads by name; the packaged
# desktop entry, manual page, changelog, copyright file and --version against the project; and
# lintian's verdict (errors and warnings fail the test).
# Usage: package_test.sh CPACK BUILD_DIR SOURCE_DIR VERSION
# Exits 77 (skipped) without dpkg-deb: no Debian package is made there.
set -euo pipefail
cpack=$1
build=$2
source=$3
version=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "package test: $*" >&2; exit 1; }

if ! command -v dpkg-deb >/dev/null; then
    echo "package test: skipped, dpkg-deb is missing (no Debian package is made here)"
    exit 77
fi
for tool in dpkg-shlibdeps:dpkg-dev lintian:lintian desktop-file-validate:desktop-file-utils \
    readelf:binutils; do
    command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is missing (Debian package ${tool#*:})"
done

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
arch=$(dpkg --print-architecture)
deb=$work/out/vorna_${version}_${arch}.deb
[ -f "$deb" ] || fail "no vorna_${version}_${arch}.deb, but: $(cd "$work/out" && echo *.deb)"

# Every file the package holds, and the folders above them: no other (nothing in /usr/bin, no
# path from the build tree).
{
    echo usr/games/vorna
    for file in VORNA.S{1..10} VORNA.SCR VORNA.TOP; do
        echo "usr/share/games/vorna/$file"
    done
    echo usr/share/man/man6/vorna.6.gz
    echo usr/share/doc/vorna/copyright
    echo usr/share/doc/vorna/changelog.gz
    echo usr/share/applications/vorna.desktop
    echo usr/share/icons/hicolor/scalable/apps/vorna.svg
    for size in 16 32 48 64 128 256; do
        echo "usr/share/icons/hicolor/${size}x${size}/apps/vorna.png"
    done
} >"$work/files"
while read -r path; do
    while path=$(dirname "$path") && [ "$path" != . ]; do
        echo "$path/"
    done
done <"$work/files" >"$work/folders"
sort -u "$work/files" "$work/folders" >"$work/expected"
dpkg-deb -c "$deb" >"$work/listing"
awk '{ sub(/^\.\//, "", $6); print $6 }' "$work/listing" | sort >"$work/packaged"
diff "$work/expected" "$work/packaged" >&2 ||
    fail "the package's files are not these (< missing, > not expected)"

# Owned by root; the folders and the program for everyone to run, the rest for everyone to read.
while read -r mode owner _ _ _ path; do
    path=${path#./}
    case $path in
        */) want=drwxr-xr-x ;;
        usr/games/vorna) want=-rwxr-xr-x ;;
        *) want=-rw-r--r-- ;;
    esac
    [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
    [ "$owner" = root/root ] || fail "$path belongs to $owner"
done <"$work/listing"

field() { dpkg-deb -f "$deb" "$1"; }
# The package names of a relation field, one a line, without their versions.
names() { field "$1" | tr ',|' '\n' | sed 's/(.*)//; s/[[:space:]]//g; /^$/d' >"$work/$1"; }
for expected in "Package vorna" "Version $version" "Architecture $arch" "Section games" \
    "Priority optional"; do
    [ "$(field "${expected%% *}")" = "${expected#* }" ] ||
        fail "${expected%% *} is '$(field "${expected%% *}")', not '${expected#* }'"
done
maintainer=$(field Maintainer)
[[ $maintainer =~ ^[^\<\>]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]] ||
    fail "Maintainer '$maintainer' is not 'name <address>'"
description=$(field Description)
if [ -z "${description%%$'\n'*}" ] || [ "$(wc -l <<<"$description")" -lt 2 ]; then
    fail "Description lacks its short or its long part"
fi

dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/games/vorna
readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' >"$work/linked"
[ -s "$work/linked" ] || fail "the program links no library"
grep -aoE 'lib[A-Za-z0-9_.+-]*\.so\.[0-9]+' "$program" | sort -u | grep -vxFf "$work/linked" \
    >"$work/loaded" || fail "the program loads no library by name"

# The package that holds each of these libraries on this machine, as "library package" lines.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
sed "s|^|/lib/$multiarch/|; p; s|^|/usr|" "$work/linked" "$work/loaded" |
    xargs dpkg -S 2>/dev/null | sed -n 's|^\([^:]*\)\(:[^:]*\)\{0,1\}: .*/\([^/]*\)$|\3 \1|p' |
    sort -u >"$work/holders" || true
package_of() { awk -v library="$1" '$1 == library { print $2; exit }' "$work/holders" | grep . ||
    fail "no package holds $1"; }

names Depends
names Recommends
while read -r library; do
    package=$(package_of "$library")
    grep -qx "$package" "$work/Depends" || fail "Depends lacks $package (for $library)"
done <"$work/linked"
while read -r library; do
    package=$(package_of "$library")
    grep -qx "$package" "$work/Recommends" || fail "Recommends lacks $package (for $library)"
    ! grep -qx "$package" "$work/Depends" || fail "Depends names $package (for $library)"
done <"$work/loaded"

entry=$work/root/usr/share/applications/vorna.desktop
desktop-file-validate "$entry" || fail "the packaged desktop entry is not valid"
command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$work/root/usr/games/$command" ] || fail "the desktop entry's $command is not in /usr/games"

[ "$("$program" --version)" = "vorna $version" ] || fail "the packaged program is not $version"
zcat "$work/root/usr/share/man/man6/vorna.6.gz" | sed -n 1p | grep -qF "\"vorna $version\"" ||
    fail "the manual page's title line does not name vorna $version"
zcat "$work/root/usr/share/doc/vorna/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's latest entry is not for $version"
cmp -s "$work/root/usr/share/doc/vorna/copyright" "$source/packaging/copyright" ||
    fail "the copyright file is not packaging/copyright"

lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$work/lintian.log")"
echo "package test: 1 passed, 0 failed"
