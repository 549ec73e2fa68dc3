# shellcheck shell=bash
# Debian packages the project builds and tests with, and the check that installs the missing ones.
# Sourced by ./check and ./play.

# shellcheck disable=SC2034 # the package lists are for the scripts that source this one
vorna_build_packages=(cmake ninja-build g++ pkg-config libncurses-dev libsdl2-dev console-data)
# What the target package needs besides (dpkg-shlibdeps, and file for CPack).
# shellcheck disable=SC2034
vorna_package_packages=(dpkg-dev file)
# shellcheck disable=SC2034
vorna_test_packages=(clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev tmux
    clang-format faketime shellcheck desktop-file-utils lintian binutils xvfb xdotool x11-apps
    man-db groff-base mandoc devscripts appstream python3-pyte googletest chromium firefox-esr
    python3-websocket)
# The web build (emscripten, whose tools run on node) and serving it (python3 -m http.server).
# shellcheck disable=SC2034
vorna_web_packages=(emscripten nodejs python3)

# Installs the given packages that are missing: with apt-get when run as root, otherwise prints
# the exact command to run as root (through sudo where there is sudo) and fails.
vorna_require_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local install=(apt-get install -y --no-install-recommends "${missing[@]}")
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing the missing Debian packages with apt-get: ${missing[*]}"
        apt-get update
        DEBIAN_FRONTEND=noninteractive "${install[@]}"
        return
    fi
    echo "These Debian packages are missing: ${missing[*]}"
    if command -v sudo >/dev/null; then
        echo "Install them with:"
        echo "  sudo apt-get update && sudo ${install[*]}"
    else
        echo "Install them as root (su - opens a shell as root) with:"
        echo "  apt-get update && ${install[*]}"
    fi
    return 1
}
