#!/usr/bin/env bash
# Makes the release tarball that the source package is built from, vorna_VERSION.orig.tar.xz in
# OUTPUT_DIR (.. unless given): the source tree as it stands, without debian/ (which the source
# package carries apart), git's files or any build folder, under the folder vorna-VERSION/. In a
# git checkout that is every file git tracks or would track, edits included. The same tree gives
# the same bytes: names sorted, owned by root, every time SOURCE_DATE_EPOCH's or the last
# commit's.
# Usage: scripts/orig-tarball.sh [OUTPUT_DIR]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd -P)
output=$(cd "${1:-$source/..}" && pwd)

version=$(sed -n 's/^project(vorna VERSION \([^ )]*\).*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || { echo "orig-tarball: CMakeLists.txt names no version" >&2; exit 1; }
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null || date +%s)
fi

list=$(mktemp)
trap 'rm -f "$list"' EXIT
cd "$source"
if git rev-parse --show-toplevel 2>/dev/null | grep -qxF "$source"; then
    git ls-files -z --cached --others --exclude-standard
else
    find . -path ./build -prune -o -path ./.cache -prune -o -path './obj-*' -prune \
        -o -type f -printf '%P\0'
fi | grep -zv -e '^debian/' -e '^\.git/' | while IFS= read -r -d '' file; do
    # A tracked file deleted in the tree is left out, as the tree stands.
    [ ! -e "$file" ] || printf '%s\0' "$file"
done >"$list"

tarball=$output/vorna_$version.orig.tar.xz
tar --create --null --files-from="$list" --sort=name --transform="s,^,vorna-$version/," \
    --owner=0 --group=0 --numeric-owner --mode=u+rw,go=rX --mtime="@$SOURCE_DATE_EPOCH" \
    --format=gnu | xz -9 --threads=1 >"$tarball"
echo "$tarball"
