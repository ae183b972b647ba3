#!/usr/bin/env bash
# clang-tidy (checks in .clang-tidy) over the product's own sources, with the compile
# commands of a clang build folder (default: build-fuzz). Prints only the findings, in our
# own files and headers; any finding fails.
#   scripts/tidy.sh [build folder] [regex: only the sources whose path matches]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-fuzz}"
only="${2:-.}"
db="$dir/compile_commands.json"
[ -f "$db" ] || { echo "tidy: no $db" >&2; exit 2; }

# Our folders, at any depth below them; everything else (Qt, the system, generated code) is
# neither checked nor reported.
ours="^$PWD/(interfaces|common|runtime-plugin|setup-helper|logging-plugin|about-plugin|host)/"

mapfile -t files < <(python3 - "$db" "$ours.*\\.cpp\$" "$only" <<'PY'
import json, re, sys
db, ours, only = sys.argv[1], re.compile(sys.argv[2]), re.compile(sys.argv[3])
for f in sorted({e["file"] for e in json.load(open(db))}):
    if ours.search(f) and only.search(f):
        print(f)
PY
)
((${#files[@]})) || { echo "tidy: no sources of ours in $db" >&2; exit 2; }

# Each clang-tidy ends with a count of the warnings the compiler saw, system headers
# included; only the findings are worth a line.
status=0
output=$(printf '%s\0' "${files[@]}" |
    xargs -0 -n 1 -P "$(nproc)" clang-tidy -p "$dir" --quiet --header-filter="$ours" 2>&1) || status=$?
grep -Ev '^[0-9]+ (warning|error)s?( and [0-9]+ (warning|error)s?)? generated\.$' <<<"$output" || true
if ((status)); then
    echo "tidy: findings in the files above (${#files[@]} sources checked)" >&2
    exit 1
fi
echo "tidy: ${#files[@]} sources, no findings"
