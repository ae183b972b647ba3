#!/bin/sh
# A NodeSetup dry run against a local mirror of the Node.js distribution directory built
# from tests/fixtures/node-mirror; prints the install log. The mirror's package carries no
# Apple signature, so stand-ins for pkgutil and spctl (tests/fixtures/package-signature)
# answer for it, laid over /usr/sbin in a private mount namespace (needs root). Also
# renders the window's pictures into BUILD_DIR/nodesetup-pictures.
#   scripts/nodesetup-demo.sh [BUILD_DIR]        (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build_dir=$(cd "${1:-$source_dir/build}" && pwd)
node_setup="$build_dir/PLM.app/Contents/Helpers/NodeSetup.app/Contents/MacOS/NodeSetup"
snapshots="$build_dir/setup-helper/nodesetup-snapshots"
mirror="$source_dir/tests/fixtures/node-mirror"
work=$(mktemp -d)
server_pid=
trap '[ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT INT TERM

# The mirror: Python's own file server on 127.0.0.1, on a port the system picks.
python3 - "$mirror" "$work/port" <<'PY' &
import functools, http.server, sys
root, port_file = sys.argv[1], sys.argv[2]
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=root))
with open(port_file, "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
PY
server_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
base_url="http://127.0.0.1:$(cat "$work/port")/dist/latest-v24.x/"
log="$work/nodejs-install-demo.txt"
mkdir -p "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

mkdir -p "$work/stage/usr/sbin"
cp "$source_dir/tests/fixtures/package-signature/pkgutil" "$source_dir/tests/fixtures/package-signature/spctl" "$work/stage/usr/sbin/"
with_stand_ins() {
    if unshare -m --propagation private true 2>/dev/null; then
        sh "$here/test-tools/with-stand-ins.sh" "$work/stage" "$@"
    else
        echo "unshare -m is not permitted here: the signature check finds no pkgutil and refuses the package"
        "$@"
    fi
}

echo "NodeSetup dry run against $base_url"
status=0
TMPDIR="$work/tmp" HOME="$work" with_stand_ins sh "$here/test-tools/nodesetup-xvfb-run.sh" "$node_setup" \
    --dry-run --no-reopen --base-url "$base_url" --log "$log" || status=$?
echo "--- install log ($log) ---"
cat "$log" || true
echo "--- NodeSetup exit status: $status ---"

if [ -x "$snapshots" ]; then
    QT_QPA_PLATFORM=offscreen HOME="$work" "$snapshots" "$build_dir/nodesetup-pictures" 2>/dev/null
fi
exit "$status"
