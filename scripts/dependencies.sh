# shellcheck shell=bash
# Debian packages the project builds and tests with, and the check that installs the missing ones.
# Sourced by ./check and ./play.

# shellcheck disable=SC2034 # the package lists are for the scripts that source this one
vorna_build_packages=(cmake ninja-build g++ pkg-config libncurses-dev libsdl2-dev libxext-dev
    console-data zlib1g-dev)
# What building the Debian package needs besides: dpkg-buildpackage, debhelper, and
# build-essential, which dpkg-buildpackage asks for besides debian/control's build dependencies
# (those are among the lists here).
# shellcheck disable=SC2034
vorna_package_packages=(dpkg-dev debhelper build-essential)
# shellcheck disable=SC2034
vorna_test_packages=(clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev tmux
    clang-format faketime shellcheck desktop-file-utils lintian binutils xvfb xdotool x11-apps
    openbox man-db groff-base mandoc devscripts appstream python3-pyte googletest chromium
    firefox-esr python3-websocket ncurses-term)
# The web build (emscripten, whose tools run on node) and serving it (python3 -m http.server).
# shellcheck disable=SC2034
vorna_web_packages=(emscripten nodejs python3)

# How long apt-get waits for another package manager (an upgrade in the background, another
# apt-get) to let go of its lock, in seconds.
vorna_apt_lock_timeout=${VORNA_APT_LOCK_TIMEOUT:-600}

# apt-get update, once no other package manager holds the package lists: apt-get waits for the
# lock of dpkg (DPkg::Lock::Timeout) but not for that of the lists, so it is tried again while
# another one has them, for as long as the lock may be waited for.
vorna_apt_update() {
    local -
    set -o pipefail
    local deadline=$((SECONDS + vorna_apt_lock_timeout))
    local output
    output=$(mktemp)
    until apt-get -o "DPkg::Lock::Timeout=$vorna_apt_lock_timeout" update 2>&1 | tee "$output"; do
        if ! grep -q '/var/lib/apt/lists/lock' "$output" || [ "$SECONDS" -ge "$deadline" ]; then
            rm -f "$output"
            return 1
        fi
        echo "Waiting for the other package manager to let go of the package lists..."
        sleep 5
    done
    rm -f "$output"
}

# Installs the given packages that are missing: with apt-get when run as root (waiting for another
# package manager to finish), otherwise prints the exact command to run as root (through sudo
# where there is sudo) and fails.
vorna_require_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local install=(install -y --no-install-recommends "${missing[@]}")
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing the missing Debian packages with apt-get: ${missing[*]}"
        vorna_apt_update
        DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$vorna_apt_lock_timeout" \
            "${install[@]}"
        return
    fi
    echo "These Debian packages are missing: ${missing[*]}"
    if command -v sudo >/dev/null; then
        echo "Install them with:"
        echo "  sudo apt-get update && sudo apt-get ${install[*]}"
    else
        echo "Install them as root (su - opens a shell as root) with:"
        echo "  apt-get update && apt-get ${install[*]}"
    fi
    # The script that sourced this one, as its user starts it from its folder.
    echo "then run ./${0##*/} again."
    return 1
}
