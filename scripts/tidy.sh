#!/usr/bin/env bash
# clang-tidy (checks in .clang-tidy) over the product's own sources, with the compile
# commands of a clang build folder (default: build-fuzz). Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-fuzz}"
[ -f "$dir/compile_commands.json" ] || { echo "tidy: no $dir/compile_commands.json" >&2; exit 2; }
run-clang-tidy -quiet -j "$(nproc)" -p "$dir" \
    "$PWD/(runtime-plugin|setup-helper|logging-plugin|about-plugin|host)/.*\\.cpp\$"
