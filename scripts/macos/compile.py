#!/usr/bin/env python3
"""Compiles every translation unit of the product for x86-64 macOS.

The product ships for macOS, but our machines run Linux, so a call that only Linux has would
go unnoticed until someone builds on a Mac. This stage repeats each product compile command
of a normal build folder (its compile_commands.json) with zig's C++ compiler, which carries
the macOS system headers and libc++, and writes a Mach-O object into a scratch folder. Qt's
headers stay Debian's: what is checked is the operating system's API.

libc++'s availability markup is switched on, as in Apple's SDK (zig switches it off): a
libc++ function that the file's minimum macOS does not have fails the compile, and clang
names the file and the call. Before anything else the stage makes sure the markup is on.

Where the machine has ccache, the compiles go through it as the normal build's do (its store
is outside the clone, so a later clone reuses the objects).

Which commands belong to the product, and for which macOS version, comes from the build
folder's product-manifest.txt (see cmake/PlmProductManifest.cmake); tests, benchmarks and
tools are left out. Any failure fails the run and names the file.

    scripts/macos/compile.py --zig build/tools/zig/.../zig [build folder]
"""

import argparse
import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys
import time
from pathlib import Path

# zig 0.11 carries the headers of macOS up to 13 and refuses newer versions; a newer
# deployment target is compiled against the newest headers it has.
NEWEST_MACOS_HEADERS = (13, 0)

# Flags of the Linux build that mean nothing, or something wrong, for macOS.
LINUX_ONLY_FLAGS = {"-fno-gnu-unique"}
# Flags that write dependency files next to the Linux objects; followed by a value or not.
DEPENDENCY_FLAGS_WITH_VALUE = {"-MT", "-MF", "-MQ"}
DEPENDENCY_FLAGS = {"-MD", "-MMD"}

# One compile may take a while on a busy machine, but never forever.
COMPILE_TIME_LIMIT_S = 600

MACH_O_64_MAGIC = bytes.fromhex("cffaedfe")

# zig defines this on every C++ command line; undefining it after zig's own flags gives libc++
# back the availability markup that Apple's libc++ headers carry.
AVAILABILITY_MARKUP_ON = ["-U_LIBCPP_HAS_NO_VENDOR_AVAILABILITY_ANNOTATIONS", "-U_LIBCPP_DISABLE_AVAILABILITY"]
# Fails to preprocess unless the markup is on for the target; libc++ sets the macro when it is off.
MARKUP_PROBE = """#include <string>
#if defined(_LIBCPP_HAS_NO_VENDOR_AVAILABILITY_ANNOTATIONS)
#error libc++ availability markup is off
#endif
"""


def fail(message):
    print(f"macos-compile: {message}", file=sys.stderr)
    sys.exit(1)


def read_manifest(build):
    """Object folder -> macOS version, the lowest where a folder is listed more than once."""
    path = build / "product-manifest.txt"
    if not path.is_file():
        fail(f"{path} is missing; configure the build folder first")
    versions = {}
    for number, line in enumerate(path.read_text().splitlines(), 1):
        if not line.strip():
            continue
        try:
            folder, text = line.split("\t")
            version = tuple(int(part) for part in text.split("."))
        except ValueError:
            fail(f"{path}:{number}: not '<folder><TAB><version>': {line!r}")
        versions[folder] = min(versions.get(folder, version), version)
    return versions


def command_arguments(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def output_of(arguments):
    for flag, value in zip(arguments, arguments[1:]):
        if flag == "-o":
            return value
    return None


def is_linux_include(flag, value):
    # Qt's Linux mkspec folder holds the Linux platform definitions.
    return flag in ("-I", "-isystem") and "/mkspecs/linux-" in value


def macos_arguments(arguments, source, obj, version):
    """The same compile's arguments for zig's C++ compiler, Linux-only flags left out."""
    # A compiler launcher such as ccache may stand in front of the compiler.
    compiler = 0
    while Path(arguments[compiler]).name in ("ccache", "sccache"):
        compiler += 1
    kept = []
    rest = iter(arguments[compiler + 1:])
    for arg in rest:
        if arg in ("-o", *DEPENDENCY_FLAGS_WITH_VALUE):
            next(rest, None)
        elif arg in ("-I", "-isystem"):
            value = next(rest, "")
            if not is_linux_include(arg, value):
                kept += [arg, value]
        elif arg == "-c" or arg == source or arg in LINUX_ONLY_FLAGS or arg in DEPENDENCY_FLAGS:
            continue
        elif arg.startswith("-isystem") and is_linux_include("-isystem", arg[len("-isystem"):]):
            continue
        elif arg.startswith("-I") and is_linux_include("-I", arg[2:]):
            continue
        else:
            kept.append(arg)
    headers = min(version, NEWEST_MACOS_HEADERS)
    target = f"x86_64-macos.{headers[0]}.{headers[1]}"
    return target, ["-target", target, *kept, *AVAILABILITY_MARKUP_ON, "-c", source, "-o", str(obj)]


def check_markup_is_on(zig, environment):
    """Fails unless zig's libc++ headers, with our flags, carry the availability markup."""
    try:
        run = subprocess.run([zig, "c++", "-target", "x86_64-macos.12.0", "-std=c++20", *AVAILABILITY_MARKUP_ON,
                              "-x", "c++", "-E", "-o", os.devnull, "-"], input=MARKUP_PROBE, env=environment,
                             capture_output=True, text=True, errors="replace", timeout=COMPILE_TIME_LIMIT_S)
    except subprocess.TimeoutExpired:
        fail(f"zig gave no answer within {COMPILE_TIME_LIMIT_S} s to the availability markup check")
    if run.returncode != 0:
        fail("libc++'s availability markup cannot be switched on with "
             f"{' '.join(AVAILABILITY_MARKUP_ON)}; zig answered:\n{run.stderr.strip()}")


def select_units(build, manifest):
    database = build / "compile_commands.json"
    if not database.is_file():
        fail(f"{database} is missing; the build needs CMAKE_EXPORT_COMPILE_COMMANDS")
    # One unit per object, not per source: a file built into two deliverables (with their own
    # definitions and macOS versions) gets an object for each, and the link stage needs both.
    units = {}
    for entry in json.loads(database.read_text()):
        arguments = command_arguments(entry)
        out = output_of(arguments)
        if out is None:
            continue
        directory = Path(entry["directory"])
        relative = os.path.relpath(directory / out, build)
        folders = [f for f in manifest if relative.startswith(f + "/")]
        if not folders:
            continue
        version = min(manifest[f] for f in folders)
        units[relative] = (entry["file"], directory, arguments, relative, version)
    return units


def compiler(zig, scratch, environment):
    """The command that stands for zig's C++ compiler: zig itself, or ccache in front of it.
    ccache takes one program as the compiler, so a small script stands for "zig c++"; the
    cache tells compilers apart by zig's version, not by where this clone keeps zig."""
    ccache = shutil.which("ccache")
    if not ccache:
        return [zig, "c++"]
    try:
        version = subprocess.run([zig, "version"], capture_output=True, text=True, timeout=COMPILE_TIME_LIMIT_S,
                                 env=environment).stdout.strip()
    except subprocess.TimeoutExpired:
        fail(f"{zig} version gave no answer within {COMPILE_TIME_LIMIT_S} s")
    if not version:
        return [zig, "c++"]
    wrapper = scratch / "zig-c++"
    scratch.mkdir(parents=True, exist_ok=True)
    wrapper.write_text(f'#!/bin/sh\nexec {shlex.quote(zig)} c++ "$@"\n')
    wrapper.chmod(0o755)
    environment.update({
        "CCACHE_COMPILERTYPE": "other",  # as "clang", ccache makes zig print its progress
        "CCACHE_COMPILERCHECK": f"string:zig {version} c++ for macOS",
        # Paths in this clone are hashed relative to it, as in CMakeLists.txt.
        "CCACHE_BASEDIR": str(Path(__file__).resolve().parents[2]),
        "CCACHE_NOHASHDIR": "1",
    })
    return [ccache, str(wrapper)]


def compile_unit(command, source, directory, arguments, relative, version, scratch, environment):
    obj = scratch / (relative + ".o" if not relative.endswith(".o") else relative)
    obj.parent.mkdir(parents=True, exist_ok=True)
    obj.unlink(missing_ok=True)
    target, zig_arguments = macos_arguments(arguments, source, obj, version)
    try:
        run = subprocess.run([*command, *zig_arguments], cwd=directory, env=environment,
                             stdin=subprocess.DEVNULL, capture_output=True, text=True,
                             errors="replace", timeout=COMPILE_TIME_LIMIT_S)
    except subprocess.TimeoutExpired:
        return source, relative, target, False, f"no result after {COMPILE_TIME_LIMIT_S} s"
    if run.returncode != 0:
        return source, relative, target, False, run.stdout + run.stderr
    if not obj.is_file() or obj.read_bytes()[:4] != MACH_O_64_MAGIC:
        return source, relative, target, False, f"{obj} is not a 64-bit Mach-O object"
    return source, relative, target, True, run.stdout + run.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--zig", required=True, help="the zig binary (scripts/macos/install-zig.sh prints it)")
    parser.add_argument("build", nargs="?", default="build", help="a configured and built build folder")
    options = parser.parse_args()

    build = Path(options.build).resolve()
    zig = str(Path(options.zig).resolve())
    scratch = build / "macos-objects"
    manifest = read_manifest(build)
    units = select_units(build, manifest)
    if not units:
        fail(f"no product compile command in {build}/compile_commands.json matches the manifest")

    environment = dict(os.environ)
    # zig's global cache (what it builds from its own sources) stays zig's, outside the clone.
    environment.setdefault("ZIG_LOCAL_CACHE_DIR", str(build / "tools" / "zig-cache"))

    check_markup_is_on(zig, environment)
    command = compiler(zig, scratch, environment)
    started = time.monotonic()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        jobs = [pool.submit(compile_unit, command, *unit, scratch, environment)
                for _, unit in sorted(units.items())]
        for job in concurrent.futures.as_completed(jobs):
            source, relative, target, ok, output = job.result()
            name = f"{os.path.relpath(source, build.parent)} ({relative})"
            if ok:
                print(f"macos-compile: ok {name} ({target})")
                if output.strip():
                    print(output.rstrip())
            else:
                failed.append(name)
                print(f"macos-compile: FAILED {name} ({target})\n{output.rstrip()}", file=sys.stderr)
    elapsed = time.monotonic() - started
    print(f"macos-compile: {len(units) - len(failed)} of {len(units)} product objects compiled for macOS "
          f"in {elapsed:.0f} s")
    if failed:
        fail("these files do not compile for macOS:\n  " + "\n  ".join(sorted(failed)))


if __name__ == "__main__":
    main()
