#!/usr/bin/env bash
# Makes, or reuses, a Debian 13 root with Qt 6.8 (the host application's Qt) and what the
# tests need, and prints its path. It lives outside the clone, like the compiler cache, so a
# later clone reuses it: $PLM_QT68_ROOT, else ~/.cache/plm/debian13-qt68.
# debootstrap takes the registry that this machine's apt sources name; nothing else is
# downloaded. A root whose package list is older than scripts/debian-packages.txt's gets the
# missing packages; one that debootstrap did not finish is made again. Needs root.
#   scripts/qt68/root.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root="${PLM_QT68_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/plm/debian13-qt68}"
fail() { echo "qt68-root: $*" >&2; exit 1; }

# Debian 13's names from the one list (scripts/debian-packages.txt).
mapfile -t packages < <(awk -v release=13 '{ sub(/#.*/, "") }
    NF == 1 { print $1 }
    { for (i = 2; i <= NF; i++) if ($i == release) print $1 }' "$here/../debian-packages.txt")
((${#packages[@]})) || fail "no packages read from $here/../debian-packages.txt"
want=$(printf '%s\n' "${packages[@]}" | sha256sum | cut -d' ' -f1)
ready="$root/var/lib/plm-qt68-root.ready"
if [ -f "$ready" ] && [ "$(cat "$ready")" = "$want" ]; then
    echo "$root"
    exit 0
fi

[ "$(id -u)" -eq 0 ] || fail "making $root needs root (debootstrap, chroot, mounts)"
command -v debootstrap >/dev/null || fail "debootstrap is not installed (Debian package debootstrap; scripts/install-deps.sh installs it)"
mkdir -p "$(dirname "$root")"
# Two runs at once would debootstrap into the same folder.
exec 9>"$root.lock"
flock 9

# The registry as apt here knows it: deb822 sources first, then the one-line form.
registry() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk '/^URIs:/ && $2 ~ /\/debian\/?$/ { print $2; exit }' "$file"
    done
    [ -f /etc/apt/sources.list ] && awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' /etc/apt/sources.list
    return 0
}
mirror=$(registry | head -n 1)
[ -n "$mirror" ] || fail "no Debian registry found in /etc/apt/sources.list.d/*.sources or /etc/apt/sources.list"

if [ ! -f "$root/var/lib/plm-qt68-root.bootstrapped" ]; then
    echo "qt68-root: debootstrap trixie from $mirror into $root" >&2
    rm -rf "$root.partial"
    log=$(mktemp)
    if ! debootstrap --variant=minbase trixie "$root.partial" "$mirror" >"$log" 2>&1; then
        tail -n 20 "$log" >&2
        rm -f "$log"
        fail "debootstrap of Debian 13 from $mirror failed (the lines above are its own)"
    fi
    rm -f "$log"
    touch "$root.partial/var/lib/plm-qt68-root.bootstrapped"
    rm -rf "$root"
    mv "$root.partial" "$root"
fi

# Name resolution and the machine's own apt network settings (proxy, validity of a snapshot
# registry), so apt inside reaches the registry as apt here does.
cp /etc/resolv.conf "$root/etc/resolv.conf"
for conf in /etc/apt/apt.conf.d/*; do
    [ -f "$conf" ] && grep -q '^[[:space:]]*Acquire::' "$conf" && cp "$conf" "$root/etc/apt/apt.conf.d/"
done

echo "qt68-root: installing Qt 6.8 and the test tools into $root" >&2
# in-root.sh says itself when it cannot enter the root; apt's failures are named here.
"$here/in-root.sh" "$root" /bin/sh -c '
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq ||
        { echo "qt68-root: apt-get update in the root failed (its reason is above)" >&2; exit 1; }
    apt-get install -y -qq --no-install-recommends "$@" >/dev/null ||
        { echo "qt68-root: apt-get install in the root failed (its reason is above)" >&2; exit 1; }
    apt-get clean' sh "${packages[@]}" ||
    fail "installing the packages into $root failed (the reason is above)"
echo "$want" >"$ready"
echo "$root"
