#!/bin/sh
# Runs a command with stand-in programs at fixed system paths, without changing the
# system: inside a private mount namespace (root and unshare -m), every folder of STAGE
# that mirrors a system folder (usr/bin, usr/sbin, usr/local/bin) is laid over that
# folder, so the command sees the stand-ins beside the real programs. Nothing outlives
# the command. Exits with the command's status.
#   scripts/test-tools/with-stand-ins.sh STAGE COMMAND [ARGUMENT...]
set -eu
if [ -z "${WITH_STAND_INS_SCRATCH:-}" ]; then
    [ $# -ge 2 ] || { echo "usage: $0 STAGE COMMAND [ARGUMENT...]" >&2; exit 64; }
    scratch=$(mktemp -d)
    status=0
    WITH_STAND_INS_SCRATCH=$scratch unshare -m --propagation private sh "$0" "$@" || status=$?
    rmdir "$scratch"
    exit "$status"
fi

scratch=$WITH_STAND_INS_SCRATCH
unset WITH_STAND_INS_SCRATCH
stage=$(cd "$1" && pwd)
shift
mount -t tmpfs none "$scratch"
for dir in usr/bin usr/sbin usr/local/bin; do
    [ -d "$stage/$dir" ] || continue
    mkdir -p "$scratch/$dir/upper" "$scratch/$dir/work"
    cp "$stage/$dir"/* "$scratch/$dir/upper/"
    mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$scratch/$dir/upper,workdir=$scratch/$dir/work" "/$dir"
done
exec "$@"
