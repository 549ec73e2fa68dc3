#!/usr/bin/env bash
# Builds the source package as a distribution does, from the release tarball of the source as it
# stands (scripts/orig-tarball.sh) and debian/, with dpkg-buildpackage -S; then the binary
# package twice: in that tree with the tests, and from the source package alone (unpacked by
# dpkg-source in a deeper folder), as a build daemon does, under the nocheck profile. The two
# .deb files must be the same bytes, naming neither folder. Then it checks the package: its
# files, folders, owners, modes and times (the changelog's latest entry's); its control fields,
# with a dependency for every library the program links or loads and Built-Using for the fonts
# of its glyph table; the packaged desktop entry, metainfo, manual page, changelog, copyright
# file and --version against the project; the program's hardening; and lintian's verdict on the
# .dsc, the .changes and the .deb files at every level.
# Usage: package_test.sh SOURCE_DIR [JOBS]
set -euo pipefail
source=$(cd "$1" && pwd)
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "package test: $*" >&2; exit 1; }

for tool in dpkg-buildpackage:dpkg-dev dh:debhelper lintian:lintian \
    desktop-file-validate:desktop-file-utils readelf:binutils hardening-check:devscripts \
    appstreamcli:appstream mandoc:mandoc; do
    command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is missing (Debian package ${tool#*:})"
done

version=$(sed -n 's/^project(vorna VERSION \([^ )]*\).*/\1/p' "$source/CMakeLists.txt")
package_version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
[ "${package_version%-*}" = "$version" ] ||
    fail "debian/changelog's latest entry is for $package_version, not for the game's $version"
arch=$(dpkg --print-architecture)
# Every time in the package is the changelog's latest entry's, which dpkg-buildpackage gives
# the build as SOURCE_DATE_EPOCH.
changelog_time=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Timestamp)

# dpkg-buildpackage in FOLDER with the given options, its output in FOLDER/../build.log.
package_build() {
    local folder=$1
    shift
    (cd "$folder" && env -u SOURCE_DATE_EPOCH dpkg-buildpackage -us -uc "$@") \
        >"$folder/../build.log" 2>&1 ||
        fail "dpkg-buildpackage $* in $folder failed: $(tail -n 30 "$folder/../build.log")"
}

first=$work/first
mkdir -p "$first"
orig=$("$source/scripts/orig-tarball.sh" "$first")
tree=$first/vorna-$version
tar -xf "$orig" -C "$first"
cp -a "$source/debian" "$tree/"
package_build "$tree" -S
dsc=$first/vorna_$package_version.dsc
[ -f "$dsc" ] || fail "no ${dsc##*/}, but: $(cd "$first" && echo *)"
package_build "$tree" -b "-j$jobs"

second=$work/the-second-one/deeper
mkdir -p "$second"
cp "$dsc" "$orig" "$first/vorna_$package_version.debian.tar.xz" "$second/"
dpkg-source --no-check -x "$second/${dsc##*/}" "$second/vorna-$version" >/dev/null ||
    fail "dpkg-source cannot unpack ${dsc##*/}"
DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" DEB_BUILD_PROFILES=nocheck \
    package_build "$second/vorna-$version" -b "-j$jobs"

deb=$first/vorna_${package_version}_${arch}.deb
[ -f "$deb" ] || fail "no ${deb##*/}, but: $(cd "$first" && echo *.deb)"
for made in "$deb" "$first/vorna-dbgsym_${package_version}_${arch}.deb"; do
    if ! cmp "$made" "$second/${made##*/}" >&2; then
        diff <(dpkg-deb -I "$made"; dpkg-deb -c "$made") \
            <(dpkg-deb -I "$second/${made##*/}"; dpkg-deb -c "$second/${made##*/}") >&2 || true
        fail "the two builds' ${made##*/} differ"
    fi
done

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
for folder in "$source" "$work"; do
    ! grep -rlaF "$folder" "$work/root" "$work/control" >&2 || fail "the package names $folder"
done

# Every file the package holds, and the folders above them: no other (nothing in /usr/bin, no
# path from the build tree).
# The metainfo file is named after the component's id.
metainfo=$(cd "$work/root" && echo usr/share/metainfo/*.metainfo.xml)
appstream_id=$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$work/root/$metainfo")
[ "$metainfo" = "usr/share/metainfo/$appstream_id.metainfo.xml" ] ||
    fail "$metainfo is not named after its id $appstream_id"
{
    echo usr/games/vorna
    for file in VORNA.S{1..10} VORNA.SCR VORNA.TOP; do
        echo "usr/share/games/vorna/$file"
    done
    echo usr/share/man/man6/vorna.6.gz
    echo usr/share/doc/vorna/copyright
    echo usr/share/doc/vorna/changelog.Debian.gz
    echo usr/share/lintian/overrides/vorna
    echo usr/share/applications/vorna.desktop
    echo "$metainfo"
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
awk '$6 != "./" { sub(/^\.\//, "", $6); print $6 }' "$work/listing" | sort >"$work/packaged"
diff "$work/expected" "$work/packaged" >&2 ||
    fail "the package's files are not these (< missing, > not expected)"

# Owned by root; the folders and the program for everyone to run, the rest for everyone to read;
# every time the changelog's.
stamp=$(date -u -d "@$changelog_time" '+%Y-%m-%d %H:%M')
while read -r mode owner _ day minute path; do
    path=${path#./}
    case $path in
        */ | '') want=drwxr-xr-x ;;
        usr/games/vorna) want=-rwxr-xr-x ;;
        *) want=-rw-r--r-- ;;
    esac
    [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
    [ "$owner" = root/root ] || fail "$path belongs to $owner"
    [ "$day $minute" = "$stamp" ] ||
        fail "$path is dated $day $minute, not $stamp (the changelog's latest entry)"
done < <(TZ=UTC dpkg-deb -c "$deb")

field() { dpkg-deb -f "$deb" "$1"; }
# The package names of a relation field, one a line, without their versions.
names() { field "$1" | tr ',|' '\n' | sed 's/(.*)//; s/[[:space:]]//g; /^$/d' >"$work/$1"; }
for expected in "Package vorna" "Version $package_version" "Architecture $arch" "Section games" \
    "Priority optional"; do
    [ "$(field "${expected%% *}")" = "${expected#* }" ] ||
        fail "${expected%% *} is '$(field "${expected%% *}")', not '${expected#* }'"
done
maintainer=$(field Maintainer)
[[ $maintainer =~ ^[^\<\>]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]] ||
    fail "Maintainer '$maintainer' is not 'name <address>'"
[[ $(field Homepage) =~ ^https:// ]] || fail "Homepage '$(field Homepage)' is no https address"
description=$(field Description)
if [ -z "${description%%$'\n'*}" ] || [ "$(wc -l <<<"$description")" -lt 2 ]; then
    fail "Description lacks its short or its long part"
fi

program=$work/root/usr/games/vorna
readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' >"$work/linked"
[ -s "$work/linked" ] || fail "the program links no library"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
# A name's bytes may stand in the program without a closing NUL (a string built from a literal
# of known length), right before a digit of whatever follows: each name found is taken at the
# longest of its lengths that names a library on this machine.
grep -aoE 'lib[A-Za-z0-9_.+-]*\.so\.[0-9]+' "$program" | sort -u | while read -r name; do
    while [ ! -e "/lib/$multiarch/$name" ] && [ ! -e "/usr/lib/$multiarch/$name" ] &&
        [[ $name =~ [0-9][0-9]$ ]]; do
        name=${name%?}
    done
    echo "$name"
done | sort -u | grep -vxFf "$work/linked" >"$work/loaded" ||
    fail "the program loads no library by name"

# The package that holds each of these libraries on this machine, as "library package" lines.
sed "s|^|/lib/$multiarch/|; p; s|^|/usr|" "$work/linked" "$work/loaded" |
    xargs dpkg -S 2>/dev/null | sed -n 's|^\([^:]*\)\(:[^:]*\)\{0,1\}: .*/\([^/]*\)$|\3 \1|p' |
    sort -u >"$work/holders" || true
package_of() { awk -v library="$1" '$1 == library { print $2; exit }' "$work/holders" | grep . ||
    fail "no package holds $1"; }

# Every library the program links or loads comes with the package: named in Depends, or, for
# one that only a library named there loads (Xlib under SDL's video), with that one and not
# named again. Nothing is merely recommended.
names Depends
[ -z "$(field Recommends)" ] || fail "the package recommends $(field Recommends)"
while read -r library; do
    package=$(package_of "$library")
    grep -qx "$package" "$work/Depends" || fail "Depends lacks $package (for $library)"
done <"$work/linked"
while read -r library; do
    package=$(package_of "$library")
    through=
    while read -r named; do
        if [ "$named" != "$package" ] &&
            dpkg-query -W -f='${Depends}\n' "$named" 2>/dev/null | tr ',|' '\n' |
            sed 's/(.*)//; s/[[:space:]]//g' | grep -qx "$package"; then
            through=$named
        fi
    done <"$work/Depends"
    if [ -n "$through" ]; then
        ! grep -qx "$package" "$work/Depends" ||
            fail "Depends names $package, which $through brings"
    else
        grep -qx "$package" "$work/Depends" || fail "Depends lacks $package (for $library)"
    fi
done <"$work/loaded"
# The SDL named in Depends has every function the program calls, by SDL's own symbols file.
sdl_version=$(field Depends | tr ',' '\n' | sed -n 's/^ *libsdl2-2.0-0 (>= \(.*\))$/\1/p')
[ -n "$sdl_version" ] || fail "Depends names no version of libsdl2-2.0-0"
symbols=$(dpkg-query --control-path libsdl2-2.0-0 symbols)
grep -o 'X([A-Za-z0-9]*)' "$source/platform/sdl_functions.h" | sed 's/X(\(.*\))/SDL_\1/' |
    while read -r function; do
        since=$(awk -v symbol="$function@Base" '$1 == symbol { print $2 }' "$symbols")
        [ -n "$since" ] || fail "SDL has no $function"
        dpkg --compare-versions "$since" le "$sdl_version" ||
            fail "$function came with SDL $since, after the $sdl_version that Depends names"
    done

# Built-Using names the source package of every font that the build read for its glyph table,
# and the copyright file names the font.
build_dir=$tree/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)
sed -n 's/^[A-Z_]*:FILEPATH=\(\/usr\/share\/\(consolefonts\|unifont\)\/.*\)$/\1/p' \
    "$build_dir/CMakeCache.txt" >"$work/fonts"
[ -s "$work/fonts" ] || fail "the build names no font"
while read -r font; do
    holder=$(dpkg -S "$font" | sed 's/[:,].*//')
    built_from=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' "$holder")
    field Built-Using | tr ',' '\n' | sed 's/^ *//' | grep -qxF "$built_from" ||
        fail "Built-Using lacks $built_from (for $font)"
    grep -q "${font##*/}" "$work/root/usr/share/doc/vorna/copyright" ||
        fail "the copyright file does not name ${font##*/}"
done <"$work/fonts"

# The menu entry starts the window from /usr/games, which is on no menu's PATH.
entry=$work/root/usr/share/applications/vorna.desktop
desktop-file-validate "$entry" || fail "the packaged desktop entry is not valid"
entry_field() { sed -n "s/^$1=//p" "$entry"; }
[ "$(entry_field Exec)" = "/usr/games/vorna --window" ] ||
    fail "the entry's Exec is '$(entry_field Exec)', not '/usr/games/vorna --window'"
[ "$(entry_field TryExec)" = /usr/games/vorna ] ||
    fail "the entry's TryExec is not /usr/games/vorna"
[[ $(entry_field Categories) =~ ^Game\;[A-Za-z]+Game\;$ ]] ||
    fail "the entry's Categories '$(entry_field Categories)' name no kind of game"

appstreamcli validate --pedantic --no-net "$work/root/$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli: $(cat "$work/appstream.log")"
for element in '<launchable type="desktop-id">vorna.desktop</launchable>' \
    "<release version=\"$version\" " '<content_rating type="oars-1.1"' \
    "<url type=\"homepage\">$(field Homepage)</url>" '<screenshot type="default">'; do
    grep -qF "$element" "$work/root/$metainfo" || fail "the metainfo lacks $element"
done

[ "$("$program" --version)" = "vorna $version" ] || fail "the packaged program is not $version"
zcat "$work/root/usr/share/man/man6/vorna.6.gz" >"$work/vorna.6"
title="^\\.TH VORNA 6 \"${stamp%% *}[^\"]*\" \"vorna $version\" "
sed -n 1p "$work/vorna.6" | grep -qE "$title" ||
    fail "the manual page's title line is not for vorna $version of the changelog's date"
mandoc -Tlint -Wwarning "$work/vorna.6" >&2 || fail "mandoc finds faults in the manual page"
zcat "$work/root/usr/share/doc/vorna/changelog.Debian.gz" >"$work/changelog"
cmp -s "$work/changelog" "$source/debian/changelog" || fail "the changelog is not debian/changelog"
cmp -s "$work/root/usr/share/doc/vorna/copyright" "$source/debian/copyright" ||
    fail "the copyright file is not debian/copyright"

# Debian's hardening, checked as Debian checks it. Control-flow protection marks a program only
# where the C library's start files carry the mark too; where they lack it (Debian 12), no
# program can have it, and that one check is left out.
start_files=$(${CXX:-c++} -print-file-name=Scrt1.o)
skip=()
if [ "$(dpkg --print-architecture)" != amd64 ] ||
    ! readelf -n "$start_files" | grep -q 'x86 feature: IBT, SHSTK'; then
    skip=(--nocfprotection)
fi
hardening-check "${skip[@]}" "$program" >"$work/hardening.log" ||
    fail "hardening-check: $(cat "$work/hardening.log")"

# Lintian at every level on the source package, its upload and the binary packages: no tag at
# all, not even an informational, pedantic or experimental one, but for the length of Markdown
# table rows, which cannot be wrapped.
lintian --pedantic -E -I "$dsc" "$first"/*.changes "$first"/*.deb >"$work/lintian.log" \
    2>"$work/lintian.err" || fail "lintian failed: $(cat "$work/lintian.err")"
! grep -E '^[A-Z]: ' "$work/lintian.log" | grep -vE \
    '^X: vorna source: very-long-line-length-in-source-file [0-9]+ > [0-9]+ \[[^]]*\.md:[0-9]+\]$' \
    >&2 || fail "lintian has the tags above"
echo "package test: 1 passed, 0 failed"
