#!/bin/sh
# Runs a NodeSetup command line on a virtual X display and answers its alert the way a
# person would: every visible NodeSetup window is focused and gets Return, until the
# program has ended. Exits with the program's status.
#   scripts/test-tools/nodesetup-xvfb-run.sh path/to/NodeSetup --dry-run ...
# Needs Debian's xvfb (xvfb-run) and xdotool.
set -u
if [ -z "${NODESETUP_ON_XVFB:-}" ]; then
    export NODESETUP_ON_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x800x24" sh "$0" "$@"
fi

QT_QPA_PLATFORM=xcb "$@" &
pid=$!
while kill -0 "$pid" 2>/dev/null; do
    for window in $(xdotool search --onlyvisible --class NodeSetup 2>/dev/null); do
        # No window manager runs here: focus the window before typing into it.
        timeout 5 xdotool windowfocus --sync "$window" key Return 2>/dev/null || true
    done
    sleep 0.3
done
wait "$pid"
