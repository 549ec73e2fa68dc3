# shellcheck shell=bash
# Debian packages the project builds and tests with, and the check that installs the missing ones.
# Sourced by ./check and ./play.

# shellcheck disable=SC2034 # the package lists are for the scripts that source this one
vorna_build_packages=(cmake ninja-build g++ pkg-config libncurses-dev libsdl2-dev unifont
    console-setup-linux dpkg-dev)
# shellcheck disable=SC2034
vorna_test_packages=(clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev tmux
    clang-format faketime shellcheck desktop-file-utils lintian binutils xvfb xdotool x11-apps
    man-db groff-base mandoc)

# Installs the given packages that are missing: with apt-get when run as root, otherwise prints
# the exact command and fails.
vorna_require_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    else
        echo "These Debian packages are missing: ${missing[*]}"
        echo "Install them with:"
        echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
        return 1
    fi
}
