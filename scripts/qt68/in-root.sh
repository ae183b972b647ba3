#!/bin/sh
# Runs a command inside a Debian root made by scripts/qt68/root.sh, without changing the
# system: in a private mount namespace, the root becomes a mount point of its own (tests
# that call unshare -m inside need it), /proc, /dev and /sys are bound in, /tmp is a fresh
# folder that goes with the command, and the clone appears at its own path, wherever it
# lies (under /tmp too). The command gets a clean environment (HOME=/root, CI passed on).
# Exits with the command's status; when the root cannot be entered, says which step failed
# and exits with 125.
#   scripts/qt68/in-root.sh ROOT COMMAND [ARGUMENT...]
set -eu
[ $# -ge 2 ] || { echo "usage: $0 ROOT COMMAND [ARGUMENT...]" >&2; exit 64; }
root=$(cd "$1" && pwd) || { echo "in-root: no folder $1" >&2; exit 125; }
shift
clone=$(cd "$(dirname "$0")/../.." && pwd)
[ -x "$root/usr/bin/env" ] || { echo "in-root: $root is no Debian root (no usr/bin/env)" >&2; exit 125; }
scratch=$(mktemp -d)
chmod 1777 "$scratch"
status=0
# The fresh /tmp is bound before the clone: bound after it, it would cover a clone under
# /tmp. The clone's mount point is made after it for the same reason.
# shellcheck disable=SC2016 # the sh in the namespace expands these, from its environment
PLM_ROOT=$root PLM_CLONE=$clone PLM_SCRATCH=$scratch unshare -m --propagation private sh -c '
    fail() { echo "in-root: $*" >&2; exit 125; }
    mount --bind "$PLM_ROOT" "$PLM_ROOT" || fail "cannot bind $PLM_ROOT onto itself"
    mount -t proc proc "$PLM_ROOT/proc" || fail "cannot mount /proc in $PLM_ROOT"
    mount --rbind /dev "$PLM_ROOT/dev" || fail "cannot bind /dev into $PLM_ROOT"
    mount --rbind /sys "$PLM_ROOT/sys" || fail "cannot bind /sys into $PLM_ROOT"
    mount --bind "$PLM_SCRATCH" "$PLM_ROOT/tmp" || fail "cannot bind a fresh /tmp into $PLM_ROOT"
    mkdir -p "$PLM_ROOT$PLM_CLONE" || fail "cannot make the mount point $PLM_ROOT$PLM_CLONE for the clone"
    mount --bind "$PLM_CLONE" "$PLM_ROOT$PLM_CLONE" || fail "cannot bind the clone $PLM_CLONE into $PLM_ROOT"
    exec chroot "$PLM_ROOT" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        ${CI:+CI="$CI"} sh -c "cd \"\$0\" || { echo \"in-root: cannot enter the clone \$0 in $PLM_ROOT\" >&2; exit 125; }
            exec \"\$@\"" "$PLM_CLONE" "$@"' sh "$@" || status=$?
rm -rf "$scratch"
exit "$status"
