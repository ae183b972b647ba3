#!/usr/bin/env python3
"""Links the deliverables for macOS from the compile stage's objects (see macos-link.sh).

The link folder is configured for Darwin. Which targets ship is the build's own list,
<build>/product-deliverables.txt (each with its minimum macOS); every one of them must have a
link step. Which of our libraries go into them comes from the link folder's
product-manifest.txt, the archive and link command of each from its ninja file (ninja -t
commands -s). Those commands are run as CMake wrote them, in the link folder, after the
compile stage's Mach-O objects (<build>/macos-objects) are put where the commands expect
their own, each deliverable against the SDK of its own minimum macOS (its libSystem stub:
what that macOS version has). Link stubs are written first (stubs.py); Qt's are made
from the libraries of the host's Qt (a root made by scripts/qt68/root.sh), not from the Qt the link
folder was configured with.

    scripts/macos/link.py <zig binary> <build folder> <link folder> <Qt root>
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

import stubs

LINK_TIME_LIMIT_S = 600
ARCHIVE_RULE = "CXX_STATIC_LIBRARY_LINKER__"
DELIVERABLE_RULES = ("CXX_SHARED_LIBRARY_LINKER__", "CXX_EXECUTABLE_LINKER__")


def fail(message):
    print(f"macos-link: {message}", file=sys.stderr)
    sys.exit(1)


def host_qt_library(qt_root, configured):
    """The same Qt module in the host's Qt: its soname link in the root's library folder."""
    configured = Path(configured)
    name = re.sub(r"\.so(\.[0-9.]*)?$", ".so.6", configured.name)
    library = qt_root / configured.parent.relative_to("/") / name
    if not library.is_file():
        fail(f"{library} is missing: the host's Qt in {qt_root} has no {name} (scripts/qt68/root.sh installs it)")
    return str(library)


def qt_version(modules):
    """The version the libraries' file names give (libQt6Core.so.6.8.2: 6.8.2), one for all."""
    versions = {re.sub(r"^.*\.so\.", "", Path(lib).resolve().name) for lib in modules.values()}
    if len(versions) != 1:
        fail(f"the host's Qt libraries are of more than one version: {', '.join(sorted(versions))}")
    return versions.pop()


def ninja(folder, *arguments):
    done = subprocess.run(["ninja", "-C", str(folder), *arguments], capture_output=True, text=True,
                          timeout=LINK_TIME_LIMIT_S)
    if done.returncode != 0:
        fail(f"ninja {' '.join(arguments)} in {folder} failed:\n{done.stderr.strip()}")
    return done.stdout


def read_list(path):
    """Name -> macOS version, from a file of <name><TAB><version> lines."""
    if not path.is_file():
        fail(f"{path} is missing; configure the build folder first")
    entries = {}
    for number, line in enumerate(path.read_text().splitlines(), 1):
        if line.strip():
            try:
                name, version = line.split("\t")
            except ValueError:
                fail(f"{path}:{number}: not '<name><TAB><version>': {line!r}")
            entries[name] = version
    return entries


def product_targets(folder):
    """Target name -> macOS version, for each object folder of product-manifest.txt."""
    return {re.sub(r"\.dir$", "", Path(object_folder).name): version
            for object_folder, version in read_list(folder / "product-manifest.txt").items()}


def link_steps(folder, targets, shipped):
    """(archives, deliverables): our static libraries' outputs, (output, target) of what ships."""
    archives, deliverables = [], []
    for line in ninja(folder, "-t", "targets", "all").splitlines():
        output, _, rule = line.rpartition(": ")
        match = re.match(r"(CXX_\w+_LINKER__)(.+)_[A-Za-z]+$", rule)
        if not match:
            continue
        if match.group(1) == ARCHIVE_RULE and match.group(2) in targets:
            archives.append(output)
        elif match.group(1) in DELIVERABLE_RULES and match.group(2) in shipped:
            deliverables.append((output, match.group(2)))
    return archives, deliverables


def sdk_for(folder, version, sdk_versions):
    """The SDK folder a deliverable for this macOS version links against: the libSystem stub
    of that version, or of the newest zig has when the version is newer."""
    major = int(version.split(".")[0])
    if major < min(sdk_versions):
        fail(f"no libSystem stub for macOS {version}; zig has {sorted(sdk_versions)}")
    return folder / f"sdk-{max(v for v in sdk_versions if v <= major)}"


def place_objects(build, folder, commands):
    """Copies each object a command names from the compile stage's folder; returns them."""
    objects = []
    for command in commands:
        for word in shlex.split(command):
            if word.endswith(".o") and not os.path.isabs(word):
                source = build / "macos-objects" / word
                if not source.is_file():
                    fail(f"{word}: no Mach-O object in {build / 'macos-objects'}; "
                         "run scripts/macos/compile.py on an up-to-date build first")
                (folder / word).parent.mkdir(parents=True, exist_ok=True)
                shutil.copyfile(source, folder / word)
                objects.append(folder / word)
    return objects


def undefined_symbols(objects):
    out = stubs.run(["llvm-nm", "--undefined-only", "--just-symbol-name", *map(str, objects)])
    return {line for line in out.splitlines() if line and not line.endswith(":")}


def run_command(folder, output, command):
    try:
        done = subprocess.run(["/bin/sh", "-c", command], cwd=folder, capture_output=True, text=True,
                              errors="replace", timeout=LINK_TIME_LIMIT_S)
    except subprocess.TimeoutExpired:
        fail(f"{output}: no result after {LINK_TIME_LIMIT_S} s")
    if done.stdout.strip() or done.stderr.strip():
        print((done.stdout + done.stderr).rstrip(), file=sys.stderr if done.returncode else sys.stdout)
    return done.returncode == 0


def frameworks_named(commands):
    names = set()
    for command in commands:
        words = [w for w in shlex.split(command) if w != "-Xlinker"]
        names |= {b for a, b in zip(words, words[1:]) if a == "-framework"}
    return names


def main():
    if len(sys.argv) != 5:
        fail("usage: scripts/macos/link.py <zig binary> <build folder> <link folder> <Qt root>")
    zig = str(Path(sys.argv[1]).resolve())
    build, folder = Path(sys.argv[2]).resolve(), Path(sys.argv[3]).resolve()
    qt_root = Path(sys.argv[4]).resolve()
    shipped = read_list(build / "product-deliverables.txt")
    archives, deliverables = link_steps(folder, product_targets(folder), shipped)
    unlinked = sorted(set(shipped) - {target for _, target in deliverables})
    if unlinked:
        fail(f"no link step in {folder} for these deliverables of {build}/product-deliverables.txt: "
             + ", ".join(unlinked))
    outputs = archives + [output for output, _ in deliverables]
    commands = {output: ninja(folder, "-t", "commands", "-s", output).strip() for output in outputs}
    objects = place_objects(build, folder, commands.values())

    try:
        configured = dict(line.split("\t") for line in (folder / "qt-stubs.txt").read_text().splitlines() if line)
        qt_modules = {name: host_qt_library(qt_root, lib) for name, lib in configured.items()}
        stub_dir = folder / "qt"
        used = {name: lib for name, lib in qt_modules.items()
                if any(f"{stub_dir.name}/{name}.framework/" in c for c in commands.values())}
        for line in stubs.write_qt_stubs(stub_dir, used, undefined_symbols(objects)):
            print(f"macos-link: libc++ spelling added to {line}")
        libcxx = stubs.zig_libcxx_archives(zig, folder / "libcxx", dict(os.environ))
        sdk_versions = stubs.zig_libsystem_versions(zig)
        sdks = {output: sdk_for(folder, shipped[target], sdk_versions) for output, target in deliverables}
        for sdk in sorted(set(sdks.values())):
            stubs.write_sdk(zig, sdk, int(sdk.name.removeprefix("sdk-")))
            stubs.write_libcxx_stub(sdk, libcxx)
            for name in sorted(frameworks_named(commands.values())):
                stubs.write_empty_framework_stub(sdk, name)
    except stubs.StubError as error:
        fail(f"link stubs: {error}")
    print(f"macos-link: stubs of {', '.join(sorted(used))} (Qt {qt_version(used)} of {qt_root}), libc++, libSystem")

    # CMake wrote one SDK into every command; each deliverable gets its own minimum's.
    for output, sdk in sdks.items():
        configured = f"-isysroot {shlex.quote(str(folder / 'sdk'))} "
        if configured not in commands[output]:
            fail(f"{output}: its link command does not name the SDK {folder / 'sdk'}")
        commands[output] = commands[output].replace(configured, f"-isysroot {shlex.quote(str(sdk))} ")
        print(f"macos-link: {output} against {sdk.name} (minimum macOS {shipped[dict(deliverables)[output]]})")

    # Every file is linked, so that one run names every object that does not link.
    failed = [output for output in outputs if not run_command(folder, output, commands[output])]
    if failed:
        fail("these do not link for macOS (the objects named above call what macOS, its libc++ "
             "or Qt does not have):\n  " + "\n  ".join(failed))
    # What the read-back checks: each file and the macOS version it is for.
    (folder / "deliverables.txt").write_text(
        "".join(f"{output}\t{shipped[target]}\t{target}\n" for output, target in deliverables))
    print(f"macos-link: linked {len(deliverables)} deliverables")


if __name__ == "__main__":
    main()
