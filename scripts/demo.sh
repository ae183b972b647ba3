#!/usr/bin/env bash
# The main job on a fresh Debian machine: install what is missing, build, and drive the
# plugins and the setup helper the way the Pelmora application does. Everything the demo
# writes (logs, settings, the Documents link) goes to a scratch home, not yours.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default
host="$PWD/build/PLM.app/Contents/MacOS/plm-host"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_CACHE_HOME="$scratch/home/.cache" XDG_RUNTIME_DIR="$scratch/runtime" XDG_DOCUMENTS_DIR="$scratch/home/Documents"
mkdir -p "$XDG_DOCUMENTS_DIR" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen

section() { printf '\n== %s\n' "$*"; }

# The offscreen platform says "This plugin does not support propagateSizeHints()" (and
# raise()) of the windows it shows, in Qt's default logging category, where our own
# warnings are too: so those exact lines are dropped from standard error, not the category.
quiet_platform() { sed '/^This plugin does not support [A-Za-z]*()$/d'; }
offscreen() { { "$@" 2>&1 1>&3 3>&- | quiet_platform >&2 3>&-; } 3>&1; }

section "plugins in PLM.app/Contents/PlugIns"
offscreen "$host" plugins

section "JavaScript runtime (availableRuntime)"
offscreen "$host" runtime

section "provisioning, the user says Yes, then No to closing the app (nothing is started)"
offscreen "$host" provision --answers yes,no

section "logging: install, a few messages, the log paths"
data="$HOME/Library/Application Support/Corvane Software/Pelmora"
offscreen "$host" log --data-dir "$data" --settings settings.ini \
    --emit info "engine ready" --emit warning "disk almost full" --emit debug "plain debug line" --paths
echo "-- the log file:"
cat "$data"/logs/log*.txt

section "About window, both forms, rendered to PNG"
ninja -C build about-screenshots | quiet_platform | tail -n 2

section "NodeSetup dry run against a local mirror, and pictures of its window"
scripts/nodesetup-demo.sh build
echo "pictures: build/nodesetup-pictures/"
