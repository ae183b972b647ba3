#!/bin/sh
# Checks that a clone under /tmp runs a command in the Debian 13 root: the fresh /tmp that
# in-root.sh binds into the root must not hide it. A copy of this folder's scripts in a new
# folder under /tmp stands for such a clone (in-root.sh takes the clone from its own path).
# Run by the Qt 6.8 stage (scripts/qt68/test.sh); fails, saying why, when the clone cannot
# run there.
#   scripts/qt68/check-clone-in-tmp.sh ROOT
set -eu
[ $# -eq 1 ] || { echo "usage: $0 ROOT" >&2; exit 64; }
root=$1
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "check-clone-in-tmp: $*" >&2; exit 1; }

clone=$(mktemp -d /tmp/plm-clone.XXXXXX)
trap 'rm -rf "$clone"' EXIT
mkdir "$clone/scripts"
cp -R "$here" "$clone/scripts/qt68"
echo "the clone's own file" >"$clone/marker"

# shellcheck disable=SC2016 # expanded by the sh inside the root
answer=$("$clone/scripts/qt68/in-root.sh" "$root" /bin/sh -c '. /etc/os-release && echo "$PWD|$(cat marker)|$VERSION_ID"') ||
    fail "a clone under /tmp ($clone) cannot run a command in $root (the reason is above)"
want="$clone|the clone's own file|13"
[ "$answer" = "$want" ] || fail "a clone under /tmp ($clone) ran in $root and answered '$answer', not '$want'"
echo "check-clone-in-tmp: a clone under /tmp runs in $root"
