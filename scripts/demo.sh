#!/usr/bin/env bash
# The main job on a fresh Debian machine: install what is missing, build, and drive the
# plugins through the stand-in host the way the Pelmora application does.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default
host=build/PLM.app/Contents/MacOS/plm-host

echo "== plugins in PLM.app/Contents/PlugIns"
"$host" plugins
echo "== JavaScript runtime"
"$host" runtime
