#!/usr/bin/env bash
# Shows, without a Mac, that the macOS branch of the build (cmake/PlmBundleApple.cmake)
# generates the macOS shape: configures the project for Darwin with zig as the compiler
# into build-macos-shape/ and checks the generated link commands and bundle files:
#   - each plugin: a .dylib with install name @rpath/<file name> and the three run paths
#     to the host's Frameworks folder, for macOS 15.0, with the project's version as its
#     current version and <major>.0.0 as its compatibility version;
#   - NodeSetup: an application bundle in Contents/Helpers for macOS 12.0, its Info.plist
#     with the project's version, its run path to the host's Frameworks folder once
#     installed, and its qt.conf;
#   - common/'s library: compiled for macOS 12.0, linked into libnodeprobe, libjournal and
#     NodeSetup;
#   - the install layout PLM.app/Contents/{PlugIns,Helpers}, the interface headers and the
#     CMake package, and no stand-in host in Contents/MacOS unless asked for.
# Nothing is built: there is no Qt for macOS here, and the point is what CMake generates.
# Prints the link commands; fails on anything missing.
#   scripts/macos/link-shape.sh <zig binary>
set -euo pipefail
cd "$(dirname "$0")/../.."
zig="$(realpath "$1")"
dir="$PWD/build-macos-shape"
mkdir -p "$dir/bin"

# The compiler CMake sees, and the one macOS query CMake makes of the machine it runs on
# (a Mac answers with its version; run paths depend on it being at least 10.5).
printf '#!/bin/sh\nexec "%s" c++ -target x86_64-macos.13.0 "$@"\n' "$zig" >"$dir/bin/c++"
printf '#!/bin/sh\necho 15.0\n' >"$dir/bin/sw_vers"
chmod +x "$dir/bin/c++" "$dir/bin/sw_vers"
cat >"$dir/toolchain.cmake" <<TOOLCHAIN
set(CMAKE_CXX_COMPILER "$dir/bin/c++")
include("$PWD/cmake/MacosZigToolchain.cmake")
TOOLCHAIN

# Debian's Qt packages stand in for Qt's macOS ones; its Gui package asks for the OpenGL
# framework, which a Mac's SDK has, so its place is given.
export ZIG_LOCAL_CACHE_DIR="${ZIG_LOCAL_CACHE_DIR:-$PWD/build/tools/zig-cache}"
PATH="$dir/bin:$PATH" cmake -S . -B "$dir" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$dir/toolchain.cmake" \
    -DBUILD_TESTING=OFF \
    -DQt6_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6 \
    -DCMAKE_PREFIX_PATH=/usr/lib/x86_64-linux-gnu/cmake \
    -DOPENGL_gl_LIBRARY=/System/Library/Frameworks/OpenGL.framework \
    -DOPENGL_INCLUDE_DIR=/System/Library/Frameworks/OpenGL.framework/Headers \
    >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; echo "macos-link-shape: configure failed" >&2; exit 1; }

missing=0
expect() { # <what> <text> <needle>
    if ! grep -qF -- "$3" <<<"$2"; then
        echo "macos-link-shape: $1 lacks: $3" >&2
        missing=1
    fi
}
refuse() { # <what> <text> <needle>
    if grep -qF -- "$3" <<<"$2"; then
        echo "macos-link-shape: $1 has, but must not: $3" >&2
        missing=1
    fi
}
link_command() { ninja -C "$dir" -t commands "$1" | tail -n 1; }
version=$(cat "$dir/product-version.txt")

for plugin in nodeprobe journal infopanel; do
    command=$(link_command "$plugin")
    echo "== $plugin"
    echo "$command"
    expect "$plugin" "$command" "-dynamiclib"
    expect "$plugin" "$command" "-o PLM.app/Contents/PlugIns/lib$plugin.dylib"
    expect "$plugin" "$command" "-install_name @rpath/lib$plugin.dylib"
    expect "$plugin" "$command" "-arch x86_64"
    expect "$plugin" "$command" "-mmacosx-version-min=15.0"
    expect "$plugin" "$command" "-dead_strip_dylibs"
    expect "$plugin" "$command" "-compatibility_version ${version%%.*}.0.0 -current_version $version "
    for path in "@executable_path/../Frameworks" "@loader_path/../Frameworks" "/Applications/PLM.app/Contents/Frameworks"; do
        expect "$plugin" "$command" "-Wl,-rpath,$path"
    done
done

command=$(link_command NodeSetup)
echo "== NodeSetup"
echo "$command"
expect NodeSetup "$command" "-o PLM.app/Contents/Helpers/NodeSetup.app/Contents/MacOS/NodeSetup"
expect NodeSetup "$command" "-mmacosx-version-min=12.0"
expect NodeSetup "$command" "-dead_strip_dylibs"
plist="$dir/PLM.app/Contents/Helpers/NodeSetup.app/Contents/Info.plist"
[ -f "$plist" ] || { echo "macos-link-shape: no Info.plist generated for NodeSetup" >&2; missing=1; plist=/dev/null; }
expect "NodeSetup Info.plist" "$(tr -d ' \n' <"$plist")" "<key>LSMinimumSystemVersion</key><string>12.0</string>"
expect "NodeSetup Info.plist" "$(tr -d ' \n' <"$plist")" "<key>CFBundleExecutable</key><string>NodeSetup</string>"
expect "NodeSetup Info.plist" "$(tr -d ' \n' <"$plist")" "<key>CFBundleIdentifier</key>"
expect "NodeSetup Info.plist" "$(tr -d ' \n' <"$plist")" "<key>CFBundleShortVersionString</key><string>$version</string>"
expect "NodeSetup Info.plist" "$(tr -d ' \n' <"$plist")" "<key>CFBundleVersion</key><string>$version</string>"

# common/: one library, compiled for NodeSetup's older macOS and linked into the two plugins
# that log outside text and into the helper.
compiles=$(ninja -C "$dir" -t commands common/libplm_common.a | grep -F -- ' -c ' || true)
[ -n "$compiles" ] || { echo "macos-link-shape: no compile command for common/libplm_common.a" >&2; missing=1; }
while read -r compile; do
    [ -z "$compile" ] || expect "plm_common" "$compile" "-mmacosx-version-min=12.0"
done <<<"$compiles"
expect nodeprobe "$(link_command nodeprobe)" "common/libplm_common.a"
expect journal "$(link_command journal)" "common/libplm_common.a"
expect NodeSetup "$(link_command NodeSetup)" "common/libplm_common.a"

# The install step: where each piece lands and the helper's run path once installed.
install_script=$(cat "$dir/cmake_install.cmake" "$dir"/*/cmake_install.cmake)
expect "install" "$install_script" "PLM.app/Contents/PlugIns"
refuse "install" "$install_script" "PLM.app/Contents/MacOS"
expect "install" "$install_script" "include/PelmoraSupport"
expect "install" "$install_script" "lib/cmake/PelmoraSupport"
# The package names the files as a Mac's install has them.
package=$(cat "$dir/package/PelmoraSupportConfig.cmake" 2>/dev/null || true)
for plugin in nodeprobe journal infopanel; do
    expect "PelmoraSupportConfig.cmake" "$package" "PLUGIN_DIR}/lib$plugin.dylib\")"
done
expect "install" "$install_script" "PLM.app/Contents/Helpers\" TYPE DIRECTORY FILES \"$dir/PLM.app/Contents/Helpers/NodeSetup.app\""
expect "install" "$install_script" "PLM.app/Contents/Helpers/NodeSetup.app/Contents/Resources"
expect "install" "$install_script" "@executable_path/../../../../Frameworks"

if ((missing)); then
    echo "macos-link-shape: the macOS build does not have the expected shape" >&2
    exit 1
fi
echo "macos-link-shape: plugins, helper bundle and install layout have the macOS shape, version $version"
