#!/bin/sh
# Runs a command inside a Debian root made by scripts/qt68/root.sh, without changing the
# system: in a private mount namespace, the root becomes a mount point of its own (tests
# that call unshare -m inside need it), /proc, /dev and /sys are bound in, the clone appears
# at its own path and /tmp is a fresh folder that goes with the command. The command gets
# a clean environment (HOME=/root, CI passed on). Exits with the command's status.
#   scripts/qt68/in-root.sh ROOT COMMAND [ARGUMENT...]
set -eu
[ $# -ge 2 ] || { echo "usage: $0 ROOT COMMAND [ARGUMENT...]" >&2; exit 64; }
root=$(cd "$1" && pwd)
shift
clone=$(cd "$(dirname "$0")/../.." && pwd)
[ -x "$root/usr/bin/env" ] || { echo "in-root: $root is no Debian root (no usr/bin/env)" >&2; exit 1; }
scratch=$(mktemp -d)
chmod 1777 "$scratch"
mkdir -p "$root$clone"
status=0
PLM_ROOT=$root PLM_CLONE=$clone PLM_SCRATCH=$scratch unshare -m --propagation private sh -c '
    set -e
    mount --bind "$PLM_ROOT" "$PLM_ROOT"
    mount -t proc proc "$PLM_ROOT/proc"
    mount --rbind /dev "$PLM_ROOT/dev"
    mount --rbind /sys "$PLM_ROOT/sys"
    mount --bind "$PLM_CLONE" "$PLM_ROOT$PLM_CLONE"
    mount --bind "$PLM_SCRATCH" "$PLM_ROOT/tmp"
    cd "$PLM_ROOT$PLM_CLONE"
    exec chroot "$PLM_ROOT" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        ${CI:+CI="$CI"} sh -c "cd \"\$0\" && exec \"\$@\"" "$PLM_CLONE" "$@"' sh "$@" || status=$?
rm -rf "$scratch"
exit "$status"
