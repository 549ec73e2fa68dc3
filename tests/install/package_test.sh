#!/usr/bin/env bash
# Builds the Debian package twice, with the preset "package", in two build folders of the test's
# own, and checks that the two are the same bytes and that neither the source's nor a build's
# folder is named inside; then checks the package: its files, folders, owners, modes and times
# (the last commit's); its control fields, with a dependency for every library the program
# links or loads and Built-Using for the fonts of its glyph table; the packaged desktop entry,
# metainfo, manual page, changelog, copyright file and --version against the project; the
# program's hardening; and lintian's verdict at every level, pedantic and experimental too.
# Usage: package_test.sh SOURCE_DIR [JOBS]
set -euo pipefail
source=$(cd "$1" && pwd)
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "package test: $*" >&2; exit 1; }

for tool in dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev lintian:lintian \
    desktop-file-validate:desktop-file-utils readelf:binutils hardening-check:devscripts \
    appstreamcli:appstream mandoc:mandoc; do
    command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is missing (Debian package ${tool#*:})"
done

# The package of one build folder, made from the source as it stands, at the source's own time.
build_package() {
    local build=$1
    mkdir -p "$build"
    {
        env -u SOURCE_DATE_EPOCH cmake -S "$source" -B "$build" --preset package &&
            env -u SOURCE_DATE_EPOCH cmake --build "$build" --target package -j "$jobs"
    } >"$build/package.log" 2>&1 ||
        fail "building the package in $build failed: $(tail -n 30 "$build/package.log")"
}
first=$work/first/build
second=$work/the-second-one/deeper/build
build_package "$first"
build_package "$second"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$first/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=$first/vorna_${version}_${arch}.deb
[ -f "$deb" ] || fail "no vorna_${version}_${arch}.deb, but: $(cd "$first" && echo *.deb)"
if ! cmp "$deb" "$second/${deb##*/}" >&2; then
    diff <(dpkg-deb -I "$deb"; dpkg-deb -c "$deb") \
        <(dpkg-deb -I "$second/${deb##*/}"; dpkg-deb -c "$second/${deb##*/}") >&2 || true
    fail "the two builds' packages differ"
fi

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
for folder in "$source" "$first" "$second"; do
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
    echo usr/share/doc/vorna/changelog.gz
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
# every time the last commit's where the source is a git checkout.
commit_time=$(git -C "$source" log -1 --format=%ct 2>/dev/null || true)
stamp=${commit_time:+$(date -u -d "@$commit_time" '+%Y-%m-%d %H:%M')}
while read -r mode owner _ day minute path; do
    path=${path#./}
    case $path in
        */ | '') want=drwxr-xr-x ;;
        usr/games/vorna) want=-rwxr-xr-x ;;
        *) want=-rw-r--r-- ;;
    esac
    [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
    [ "$owner" = root/root ] || fail "$path belongs to $owner"
    [ -z "$stamp" ] || [ "$day $minute" = "$stamp" ] ||
        fail "$path is dated $day $minute, not $stamp (the last commit)"
done < <(TZ=UTC dpkg-deb -c "$deb")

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
[[ $(field Homepage) =~ ^https:// ]] || fail "Homepage '$(field Homepage)' is no https address"
description=$(field Description)
if [ -z "${description%%$'\n'*}" ] || [ "$(wc -l <<<"$description")" -lt 2 ]; then
    fail "Description lacks its short or its long part"
fi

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

# Built-Using names the source package of every font that the build read for its glyph table.
sed -n 's/^[A-Z_]*:FILEPATH=\(\/usr\/share\/\(consolefonts\|unifont\)\/.*\)$/\1/p' \
    "$first/CMakeCache.txt" >"$work/fonts"
[ -s "$work/fonts" ] || fail "the build names no font"
while read -r font; do
    holder=$(dpkg -S "$font" | sed 's/[:,].*//')
    built_from=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' "$holder")
    field Built-Using | tr ',' '\n' | sed 's/^ *//' | grep -qxF "$built_from" ||
        fail "Built-Using lacks $built_from (for $font)"
    grep -q "${font##*/}" "$work/root/usr/share/doc/vorna/copyright" ||
        fail "the copyright file does not name ${font##*/}"
done <"$work/fonts"

# The copyright file's paragraphs name real files: the generated ones in the build folder, the
# fonts on this system.
sed -n '/^Files:/,/^[A-Z][a-z-]*:/ { s/^Files://; /^[A-Z][a-z-]*:/d; p }' \
    "$source/packaging/copyright" | tr -s ' ' '\n' | grep -vx -e '' -e '\*' |
    while read -r named; do
        case $named in
            /*) [ -f "$named" ] || fail "the copyright file names $named, which is not here" ;;
            *) [ -f "$first/$named" ] ||
                fail "the copyright file names $named, which the build lacks" ;;
        esac
    done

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
[ -n "$stamp" ] || title="^\\.TH VORNA 6 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" \"vorna $version\" "
sed -n 1p "$work/vorna.6" | grep -qE "$title" ||
    fail "the manual page's title line is not for vorna $version of the last commit's date"
mandoc -Tlint -Wwarning "$work/vorna.6" >&2 || fail "mandoc finds faults in the manual page"
zcat "$work/root/usr/share/doc/vorna/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's latest entry is not for $version"
cmp -s "$work/root/usr/share/doc/vorna/copyright" "$source/packaging/copyright" ||
    fail "the copyright file is not packaging/copyright"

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

# Lintian at every level: no tag at all, not even an informational or pedantic one.
lintian --pedantic -E -I "$deb" >"$work/lintian.log" 2>"$work/lintian.err" ||
    fail "lintian failed: $(cat "$work/lintian.err")"
! grep -E '^[A-Z]: ' "$work/lintian.log" >&2 || fail "lintian has the tags above"
echo "package test: 1 passed, 0 failed"
