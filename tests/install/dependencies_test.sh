#!/usr/bin/env bash
# scripts/dependencies.sh against stand-ins for apt-get, dpkg-query and id on the PATH: as root it
# waits while another package manager holds the package lists, gives up at once on any other
# failure, and installs with a wait for dpkg's lock; without root it prints the command to run
# and how to go on.
# Usage: dependencies_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-dependencies-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "dependencies test: $*" >&2; exit 1; }

# The stand-ins: every package but "present" is missing; apt-get notes each call in calls and
# fails "update" as long as the file "held" counts down, with the message apt-get gives when
# another one holds the lists, or with another message where "broken" exists.
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
for word; do last=$word; done
[ "$last" = present ] && echo 'install ok installed'
exit 0
EOF
cat >"$work/bin/id" <<'EOF'
#!/bin/sh
echo "$FAKE_UID"
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/sh
echo "$*" >>"$FAKE_STATE/calls"
case "$*" in *update*) ;; *) exit 0 ;; esac
if [ -e "$FAKE_STATE/broken" ]; then
    echo "E: The repository does not have a Release file." >&2
    exit 100
fi
held=$(cat "$FAKE_STATE/held" 2>/dev/null || echo 0)
if [ "$held" -gt 0 ]; then
    echo $((held - 1)) >"$FAKE_STATE/held"
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
    exit 100
fi
EOF
chmod +x "$work/bin"/*

# require UID PACKAGE...: vorna_require_packages as the script named play runs it, with a fresh
# state; its output in $work/output, its status returned.
require() {
    local uid=$1
    shift
    rm -rf "$work/state" && mkdir "$work/state"
    [ -z "${held:-}" ] || echo "$held" >"$work/state/held"
    [ -z "${broken:-}" ] || touch "$work/state/broken"
    ln -sf "$source_dir/scripts/dependencies.sh" "$work/dependencies.sh"
    PATH=$work/bin:$PATH FAKE_UID=$uid FAKE_STATE=$work/state VORNA_APT_LOCK_TIMEOUT=30 \
        bash -c 'set -euo pipefail; source "$1"; shift; vorna_require_packages "$@"' ./play \
        "$work/dependencies.sh" "$@" >"$work/output" 2>&1
}
calls() { cat "$work/state/calls" 2>/dev/null; }

require 0 present || fail "nothing missing failed: $(cat "$work/output")"
[ -z "$(calls)" ] || fail "nothing missing still ran apt-get: $(calls)"

held=1 require 0 present cmake || fail "a lock held once failed: $(cat "$work/output")"
grep -q 'Waiting for the other package manager' "$work/output" ||
    fail "no word of the wait: $(cat "$work/output")"
expected='-o DPkg::Lock::Timeout=30 update
-o DPkg::Lock::Timeout=30 update
-o DPkg::Lock::Timeout=30 install -y --no-install-recommends cmake'
[ "$(calls)" = "$expected" ] || fail "apt-get was called as: $(calls)"

! broken=1 require 0 cmake || fail "a failing update was taken as done"
[ "$(calls)" = '-o DPkg::Lock::Timeout=30 update' ] ||
    fail "a failure other than the lock was tried again, or went on: $(calls)"

! require 1000 present cmake ninja-build || fail "without root the packages count as installed"
[ -z "$(calls)" ] || fail "without root apt-get ran: $(calls)"
grep -qx '  \(sudo \)\{0,1\}apt-get update && \(sudo \)\{0,1\}apt-get install -y --no-install-recommends cmake ninja-build' \
    "$work/output" || fail "no command to run as root: $(cat "$work/output")"
grep -qx 'then run ./play again.' "$work/output" || fail "no word of going on: $(cat "$work/output")"
echo "dependencies test: 4 passed, 0 failed"
