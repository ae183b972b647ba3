#!/bin/sh
# Renders the About window in both technologies into PNG files through the stand-in host.
# Usage: render-screenshots.sh PLM_HOST OUT_DIR
set -eu
host=$1
out=$2
mkdir -p "$out"

# A cache folder of our own: the QML engine keeps compiled documents there.
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
export XDG_CACHE_HOME="$cache"
export QT_QPA_PLATFORM=offscreen

# With a virtual X server at hand the offscreen platform renders QML through OpenGL, which
# also draws the raised background of the Material button; the software renderer used
# without one leaves that background out.
render() {
    if command -v xvfb-run >/dev/null 2>&1; then
        QT_QUICK_BACKEND=rhi xvfb-run -a "$host" about "$@"
    else
        "$host" about "$@"
    fi
}

uid="4C1D-9E2A-77F0"
desc="Pelmora Plus, one seat"
render --form modeless --uid "$uid" --desc "$desc" --screenshot "$out/about-dialog.png"
render --form qml --uid "$uid" --desc "$desc" --screenshot "$out/about-qml.png"
echo "$out/about-dialog.png"
echo "$out/about-qml.png"
