#!/usr/bin/env bash
# The whole test job on a fresh Debian machine: install what is missing, build, run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default
ctest --test-dir build --output-on-failure --timeout 600
