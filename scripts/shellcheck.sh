#!/usr/bin/env bash
# Runs shellcheck over every shell script the repository tracks, wherever it lies: files named
# *.sh and files whose first line starts them with sh, bash or dash. Prints only the
# findings; any finding fails.
#   scripts/shellcheck.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v shellcheck >/dev/null ||
    { echo "shellcheck: not installed (Debian package shellcheck; scripts/install-deps.sh installs it)" >&2; exit 2; }

# "#!/bin/sh", "#!/usr/bin/env bash", "#! /bin/dash -e" and the like.
shebang='^#![[:space:]]*/([a-z]+/)*(env[[:space:]]+)?(ba|da)?sh([[:space:]]|$)'
scripts=()
while IFS= read -r -d '' file; do
    # Symbolic links are left to their targets, which are listed themselves.
    if [ -L "$file" ] || [ ! -f "$file" ]; then continue; fi
    first=$(head -c 128 -- "$file" | tr -d '\0' | head -n 1) || true
    if [[ $file == *.sh || $first =~ $shebang ]]; then
        scripts+=("$file")
    fi
done < <(git ls-files -z)
((${#scripts[@]})) || { echo "shellcheck: no shell scripts found in $PWD" >&2; exit 2; }

if ! shellcheck --external-sources "${scripts[@]}"; then
    echo "shellcheck: findings in the files above (${#scripts[@]} scripts checked)" >&2
    exit 1
fi
echo "shellcheck: ${#scripts[@]} scripts, no findings"
