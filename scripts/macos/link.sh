#!/usr/bin/env bash
# Links the five deliverables as x86-64 Mach-O files without a Mac, and reads them back:
#   build-macos-link/PLM.app/Contents/{MacOS/plm-host, PlugIns/lib*.dylib,
#                                      Helpers/NodeSetup.app/Contents/MacOS/NodeSetup}
# The objects are the macOS compile stage's (build/macos-objects, scripts/macos/compile.py);
# the archive and link commands are those CMake generates when the project is configured
# for Darwin, run with LLVM's Mach-O linker (ld64.lld) against link stubs: macOS's
# libSystem from zig (each deliverable that of its own minimum macOS), libc++ as
# /usr/lib/libc++.1.dylib and Qt's frameworks (scripts/macos/stubs.py; made from the host's
# Qt, the Qt 6.8 libraries of the root scripts/qt68/root.sh makes), and with the
# compiler's runtime support that a Mac's clang links (__builtin_available's version check,
# from zig's compiler-rt). No undefined symbol is allowed: a function that macOS, its
# libc++ or Qt does not have fails the link and the linker names the object. Every
# deliverable of the build's own list (<build>/product-deliverables.txt) must be linked
# and read back.
#   scripts/macos/link.sh <zig binary> <Qt root> [build folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
[ $# -ge 2 ] || { echo "usage: $0 <zig binary> <Qt root> [build folder]" >&2; exit 64; }
zig="$(realpath "$1")"
qt_root="$(realpath "$2")"
build="$(realpath "${3:-build}")"
dir="$PWD/build-macos-link"
started=$SECONDS
# zig's global cache, where it builds libc++ for macOS once (minutes), is zig's own, outside
# the clone (~/.cache/zig), so a later clone reuses it; the local one stays in the build.
export ZIG_LOCAL_CACHE_DIR="${ZIG_LOCAL_CACHE_DIR:-$build/tools/zig-cache}"

for tool in clang++ llvm-ar llvm-ranlib llvm-nm llvm-objdump nm c++filt ninja; do
    command -v "$tool" >/dev/null || { echo "macos-link: $tool not found (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
# clang's driver, with -fuse-ld=lld, runs the ld64.lld beside it and gives it the
# -platform_version that lld wants.
lld="$(dirname "$(realpath "$(command -v clang++)")")/ld64.lld"
[ -x "$lld" ] || { echo "macos-link: $lld not found (Debian package lld)" >&2; exit 1; }
[ -d "$build/macos-objects" ] || { echo "macos-link: $build/macos-objects is missing; run scripts/macos/compile.py first" >&2; exit 1; }

# A fresh folder each time: what is linked is what this run made.
rm -rf "$dir"
mkdir -p "$dir/bin"

# The compiler CMake's commands call. Compiling (CMake's checks) is zig's, as in the compile
# stage, without the stub SDK, which has no headers; linking is Debian's clang driver for
# x86-64 macOS with ld64.lld against the stub SDK (LIBRARY_PATH would add this machine's
# folders), with the compiler-rt archive last as clang does on a Mac; the version check
# stays inside the file that calls it.
cat >"$dir/bin/c++" <<DRIVER
#!/bin/sh
for arg; do
    if [ "\$arg" = -c ]; then
        for arg; do
            shift
            case "\$arg" in -isysroot) skip=1 ;; *) [ -n "\${skip:-}" ] && skip= || set -- "\$@" "\$arg" ;; esac
        done
        exec "$zig" c++ -target x86_64-macos.13.0 "\$@"
    fi
done
exec env -u LIBRARY_PATH clang++ --target=x86_64-apple-macos -stdlib=libc++ -fuse-ld=lld "\$@" \
    -Wl,-unexported_symbol,___isPlatformVersionAtLeast "$dir/rt/libclang_rt.osx.a"
DRIVER
printf '#!/bin/sh\necho 15.0\n' >"$dir/bin/sw_vers"
chmod +x "$dir/bin/c++" "$dir/bin/sw_vers"

# The SDK CMake writes into the link commands is left empty: macos-link.py puts in each
# deliverable's own (macOS's libSystem of its minimum version, libc++ and framework stubs).
mkdir -p "$dir/sdk"

# What a Mac's clang links from its compiler-rt: the check behind __builtin_available
# (___isPlatformVersionAtLeast), built by zig from its compiler-rt for the oldest macOS it
# has a libSystem of. An archive, so a file that does not call it does not get it.
zig_lib=$("$zig" env | python3 -c 'import json, sys; print(json.load(sys.stdin)["lib_dir"])')
mkdir -p "$dir/rt"
timeout 600 "$zig" build-obj -target x86_64-macos.11.0 -O ReleaseSmall -fstrip \
    "$zig_lib/compiler_rt/os_version_check.zig" -femit-bin="$dir/rt/os_version_check.o" \
    || { echo "macos-link: zig could not build its compiler-rt's version check" >&2; exit 1; }
llvm-ar rcs "$dir/rt/libclang_rt.osx.a" "$dir/rt/os_version_check.o"

cat >"$dir/toolchain.cmake" <<TOOLCHAIN
set(CMAKE_CXX_COMPILER "$dir/bin/c++")
set(CMAKE_OSX_SYSROOT "$dir/sdk")
set(CMAKE_AR "$(command -v llvm-ar)")
set(CMAKE_RANLIB "$(command -v llvm-ranlib)")
include("$PWD/cmake/MacosZigToolchain.cmake")
TOOLCHAIN

# The link commands of the installed files: run paths as they ship, not the build tree's.
PATH="$dir/bin:$PATH" cmake -S . -B "$dir" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$dir/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER= \
    -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON \
    -DBUILD_TESTING=OFF \
    -DCMAKE_PROJECT_INCLUDE="$PWD/cmake/macos-link/StubQt.cmake" \
    -DPLM_QT_STUB_DIR="$dir/qt" \
    -DQt6_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6 \
    -DCMAKE_PREFIX_PATH=/usr/lib/x86_64-linux-gnu/cmake \
    -DOPENGL_gl_LIBRARY=/System/Library/Frameworks/OpenGL.framework \
    -DOPENGL_INCLUDE_DIR=/System/Library/Frameworks/OpenGL.framework/Headers \
    >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; echo "macos-link: configure for Darwin failed" >&2; exit 1; }

scripts/macos/link.py "$zig" "$build" "$dir" "$qt_root"
scripts/macos/check-binaries.py "$dir" "$build/product-deliverables.txt"
echo "macos-link: linked and checked in $((SECONDS - started)) s"
