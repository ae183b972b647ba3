#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the demo and the tests need and
# this machine lacks, then the macOS cross toolchain (scripts/macos/install-zig.sh). Safe to run
# again: it installs only what is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools
    qml6-module-qtquick qml6-module-qtqml qml6-module-qtquick-controls
    qml6-module-qtquick-layouts qml6-module-qtquick-templates qml6-module-qtquick-window
    qml6-module-qtqml-workerscript libgl-dev
    nodejs curl perl python3 xvfb xauth xdotool util-linux mount
    clang clang-tidy libclang-rt-14-dev
    lld llvm
    libssl-dev openssl nghttp2-proxy
    ccache libxml2-utils
    debootstrap
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm installs the zig toolchain. A Node.js from another source (NodeSource's package, for
# one) brings its own npm and conflicts with Debian's, so Debian's is taken only when none
# is there.
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
    echo "install-deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$(dirname "$0")/macos/install-zig.sh" >/dev/null
