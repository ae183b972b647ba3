#!/usr/bin/env bash
# Every test against the host's Qt (6.8), as a stage of the test command or alone: makes or
# reuses the Debian 13 root (scripts/qt68/root.sh, outside the clone) and runs
# scripts/qt68/inside.sh there, in a private mount namespace (scripts/qt68/in-root.sh), after
# checking that a clone under /tmp runs there too (scripts/qt68/check-clone-in-tmp.sh). Fails on
# any failure, and when the root cannot be made, saying why. Needs root.
#   scripts/qt68/test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(scripts/qt68/root.sh)
scripts/qt68/check-clone-in-tmp.sh "$root"
exec scripts/qt68/in-root.sh "$root" scripts/qt68/inside.sh
