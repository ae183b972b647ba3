#!/usr/bin/env bash
# The Qt 6.8 stage's work, run inside the Debian 13 root by scripts/qt68/test.sh: builds
# build-qt68/ (deprecations are errors), runs every test there, qmllint of 6.8 among them,
# and renders the About window in both forms and NodeSetup's window and alerts into
# build-qt68/screenshots/ and build-qt68/nodesetup-pictures/.
set -euo pipefail
cd "$(dirname "$0")/../.."
qt=$(qtpaths6 --qt-query QT_VERSION 2>/dev/null || qmake6 -query QT_VERSION)
case "$qt" in
    6.8.*) ;;
    *) echo "qt68: this root's Qt is $qt, not 6.8" >&2; exit 1 ;;
esac
echo "qt68: Qt $qt, $(g++ --version | head -n 1)"

cmake --preset qt68 >/dev/null
ninja -C build-qt68
ctest --test-dir build-qt68 --output-on-failure --timeout 600 -LE fuzz -j "$(nproc)"

ninja -C build-qt68 about-screenshots | tail -n 1
build-qt68/setup-helper/nodesetup-snapshots build-qt68/nodesetup-pictures
echo "qt68: pictures in build-qt68/screenshots/ and build-qt68/nodesetup-pictures/"
