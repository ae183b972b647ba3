# shellcheck shell=sh
# The one command that runs as root, once the administrator approves. NodeSetup puts
# assignments of its values in front of this text (PrivilegedInstall.cpp, each value
# checked and quoted there) and hands the whole to the system as
#   /usr/bin/env -i PATH=/usr/bin:/bin:/usr/sbin:/sbin /bin/sh -c '<values><this text>' \
#       nodesetup PACKAGE SHA256 PUBLISHER RELEASE
# It is built into NodeSetup at build time, so this file is what root runs, comments too:
# it must stay POSIX sh that dash, bash and zsh (each as sh) run alike.
#
# The package lies in the user's temporary folder, where any program of the user's can
# replace it while the prompt waits; so root installs only a copy it has made in a folder
# of its own and checked there again. Every tool is called by its full path. Each refusal
# prints its sentence on standard error and exits with 1 (a line before it may say what
# it is about); a failing installer's output goes to standard error and its status is
# the command's. The folder is removed on every way out.

# NodeSetup's values: the programs it was given, where the folder goes, the Node.js
# component's identifier (and a case pattern for it in any letter case), and the sentence
# of each refusal. A value missing stops here, before anything is done.
: "${pkgutil:?}" "${spctl:?}" "${xmllint:?}" "${installer:?}" "${folder_root:?}"
: "${node_component:?}" "${node_component_any_case:?}"
: "${refusal_not_a_file:?}" "${refusal_no_folder:?}" "${refusal_no_copy:?}" "${refusal_no_digest:?}"
: "${refusal_changed:?}" "${refusal_not_signed:?}" "${refusal_not_notarized:?}"
: "${refusal_no_component:?}" "${refusal_other_release:?}" "${refusal_second_component:?}"
: "${refusal_info_not_plain:?}" "${refusal_info_unreadable:?}" "${refusal_other_case:?}"
: "${refusal_link:?}"

# The run's own values: the package the user-level checks accepted, its SHA-256 as
# computed while it was written (64 lower-case hex digits), the publisher its
# certificate chain must show first, the release its name gives (digits and dots).
package=$1
digest=$2
publisher=$3
release=$4

umask 077
refuse() {
    printf '%s\n' "$1" >&2
    exit 1
}
# $1 what the refusal is about, on the line before the sentence $2.
concerning() {
    printf '%s\n' "$1" >&2
    refuse "$2"
}

dir=
clean() {
    if [ -n "$dir" ]; then /bin/rm -rf -- "$dir"; fi
}
# A signal still removes the folder: exit runs the EXIT trap.
trap clean EXIT
trap 'exit 129' HUP INT TERM

# Early and without reading it: a FIFO would keep cp waiting.
if [ ! -f "$package" ] || [ -h "$package" ]; then refuse "$refusal_not_a_file"; fi
dir=$(/usr/bin/mktemp -d "$folder_root/nodesetup.XXXXXXXX") || refuse "$refusal_no_folder"
copy="$dir/node.pkg"
# -RP copies a link or a FIFO swapped in meanwhile as what it is, without following or
# reading it; the check of the copy, where nobody else can reach, then refuses it.
/bin/cp -RP -- "$package" "$copy" || refuse "$refusal_no_copy"
if [ ! -f "$copy" ] || [ -h "$copy" ]; then refuse "$refusal_not_a_file"; fi
sum=$(/usr/bin/shasum -a 256 <"$copy") || refuse "$refusal_no_digest"
if [ "${sum%% *}" != "$digest" ]; then refuse "$refusal_changed"; fi

# pkgutil's answer about the copy, read as the user-level check reads it: the status of a
# distribution signature, and the publisher as the first entry of the certificate chain.
# The copy's name is ours, so no line of the answer can come from the server. A refused
# answer goes to standard error before the sentence.
answer=$("$pkgutil" --check-signature "$copy" 2>&1) || {
    printf '%s\n' "$answer" >&2
    refuse "$refusal_not_signed"
}
printf '%s\n' "$answer" | PUBLISHER=$publisher /usr/bin/awk '
    { sub(/^[ \t]+/, ""); sub(/[ \t\r]+$/, "") }
    /^Status:/ { status = $0 }
    chain && $0 != "" { first = $0; chain = 0 }
    $0 == "Certificate Chain:" { chain = 1; first = "" }
    END {
        exit !(status == "Status: signed by a developer certificate issued by Apple for distribution" &&
               first == ("1. " ENVIRON["PUBLISHER"]))
    }' || {
    printf '%s\n' "$answer" >&2
    refuse "$refusal_not_signed"
}

# spctl's verdict about the copy: accepted, with the source "Notarized Developer ID".
answer=$("$spctl" --assess --type install -v "$copy" 2>&1) || {
    printf '%s\n' "$answer" >&2
    refuse "$refusal_not_notarized"
}
printf '%s\n' "$answer" | /usr/bin/awk '
    { sub(/^[ \t]+/, ""); sub(/[ \t\r]+$/, "") }
    /: rejected$/ { rejected = 1 }
    /: accepted$/ { accepted = 1 }
    $0 == "source=Notarized Developer ID" { notarized = 1 }
    END { exit !(accepted && notarized && !rejected) }' || {
    printf '%s\n' "$answer" >&2
    refuse "$refusal_not_notarized"
}

# Which release the copy holds, read by the rules of PackageContents.h: the tree and every
# entry at its top, hidden ones too, links refused, each PackageInfo a plain file with a
# plain identifier, exactly one Node.js component and of the release the name gives.
"$pkgutil" --expand "$copy" "$dir/expanded" >/dev/null 2>&1 || refuse "$refusal_no_component"
found=
tree="$dir/expanded"

# $1 a folder, $2 its PackageInfo as shown.
component() {
    info="$1/PackageInfo"
    if [ -h "$info" ] || { [ -e "$info" ] && [ ! -f "$info" ]; }; then
        concerning "$2" "$refusal_info_not_plain"
    fi
    if [ ! -f "$info" ]; then return 0; fi
    id=$("$xmllint" --nonet --xpath 'string(/pkg-info/@identifier)' "$info" 2>/dev/null) || id=
    case $id in
    '' | *[!A-Za-z0-9._-]*) concerning "$2" "$refusal_info_unreadable" ;;
    esac
    if [ "$id" = "$node_component" ]; then
        if [ -n "$found" ]; then concerning "$2" "$refusal_second_component"; fi
        found=1
        version=$("$xmllint" --nonet --xpath 'string(/pkg-info/@version)' "$info" 2>/dev/null)
        if [ "${version#v}" != "$release" ]; then concerning "$version" "$refusal_other_release"; fi
    else
        # The value is a pattern: the identifier in any letter case.
        # shellcheck disable=SC2254
        case $id in
        $node_component_any_case) concerning "$id" "$refusal_other_case" ;;
        esac
    fi
}

if [ -h "$tree" ]; then concerning . "$refusal_link"; fi
if [ -d "$tree" ]; then
    component "$tree" PackageInfo
    for entry in "$tree"/* "$tree"/.*; do
        name=${entry##*/}
        case $name in
        . | ..) continue ;;
        esac
        if [ -h "$entry" ]; then concerning "$name" "$refusal_link"; fi
        if [ -d "$entry" ]; then component "$entry" "$name/PackageInfo"; fi
    done
fi
if [ -z "$found" ]; then refuse "$refusal_no_component"; fi

output=$("$installer" -pkg "$copy" -target / 2>&1) || {
    status=$?
    printf '%s\n' "$output" >&2
    exit "$status"
}
if [ -n "$output" ]; then printf '%s\n' "$output"; fi
