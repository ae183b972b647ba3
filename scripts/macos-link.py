#!/usr/bin/env python3
"""Links the deliverables for macOS from the compile stage's objects (see macos-link.sh).

The link folder is configured for Darwin; which targets ship and which of our libraries go
into them comes from its product-manifest.txt, the archive and link command of each from
its ninja file (ninja -t commands -s). Those commands are run as CMake wrote them, in the
link folder, after the compile stage's Mach-O objects (<build>/macos-objects) are put where
the commands expect their own. Link stubs are written first (macos_stubs.py).

    scripts/macos-link.py <zig binary> <build folder> <link folder>
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

import macos_stubs

LINK_TIME_LIMIT_S = 600
ARCHIVE_RULE = "CXX_STATIC_LIBRARY_LINKER__"
DELIVERABLE_RULES = ("CXX_SHARED_LIBRARY_LINKER__", "CXX_EXECUTABLE_LINKER__")


def fail(message):
    print(f"macos-link: {message}", file=sys.stderr)
    sys.exit(1)


def ninja(folder, *arguments):
    done = subprocess.run(["ninja", "-C", str(folder), *arguments], capture_output=True, text=True,
                          timeout=LINK_TIME_LIMIT_S)
    if done.returncode != 0:
        fail(f"ninja {' '.join(arguments)} in {folder} failed:\n{done.stderr.strip()}")
    return done.stdout


def shipped_targets(folder):
    """Target name -> macOS version, for each target of product-manifest.txt."""
    targets = {}
    for line in (folder / "product-manifest.txt").read_text().splitlines():
        if line.strip():
            object_folder, version = line.split("\t")
            targets[re.sub(r"\.dir$", "", Path(object_folder).name)] = version
    return targets


def link_steps(folder, targets):
    """(archives, deliverables): our static libraries' outputs, (output, target) of what ships."""
    archives, deliverables = [], []
    for line in ninja(folder, "-t", "targets", "all").splitlines():
        output, _, rule = line.rpartition(": ")
        match = re.match(r"(CXX_\w+_LINKER__)(.+)_[A-Za-z]+$", rule)
        if not match or match.group(2) not in targets:
            continue
        if match.group(1) == ARCHIVE_RULE:
            archives.append(output)
        elif match.group(1) in DELIVERABLE_RULES:
            deliverables.append((output, match.group(2)))
    return archives, deliverables


def place_objects(build, folder, commands):
    """Copies each object a command names from the compile stage's folder; returns them."""
    objects = []
    for command in commands:
        for word in shlex.split(command):
            if word.endswith(".o") and not os.path.isabs(word):
                source = build / "macos-objects" / word
                if not source.is_file():
                    fail(f"{word}: no Mach-O object in {build / 'macos-objects'}; "
                         "run scripts/macos-compile.py on an up-to-date build first")
                (folder / word).parent.mkdir(parents=True, exist_ok=True)
                shutil.copyfile(source, folder / word)
                objects.append(folder / word)
    return objects


def undefined_symbols(objects):
    out = macos_stubs.run(["llvm-nm", "--undefined-only", "--just-symbol-name", *map(str, objects)])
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
    if len(sys.argv) != 4:
        fail("usage: macos-link.py <zig binary> <build folder> <link folder>")
    zig = str(Path(sys.argv[1]).resolve())
    build, folder = Path(sys.argv[2]).resolve(), Path(sys.argv[3]).resolve()
    targets = shipped_targets(folder)
    archives, deliverables = link_steps(folder, targets)
    if not deliverables:
        fail(f"no shipped target of {folder}/product-manifest.txt has a link step")
    outputs = archives + [output for output, _ in deliverables]
    commands = {output: ninja(folder, "-t", "commands", "-s", output).strip() for output in outputs}
    objects = place_objects(build, folder, commands.values())

    try:
        qt_modules = dict(line.split("\t") for line in (folder / "qt-stubs.txt").read_text().splitlines() if line)
        stub_dir = folder / "qt"
        used = {name: lib for name, lib in qt_modules.items()
                if any(f"{stub_dir.name}/{name}.framework/" in c for c in commands.values())}
        for line in macos_stubs.write_qt_stubs(stub_dir, used, undefined_symbols(objects)):
            print(f"macos-link: libc++ spelling added to {line}")
        macos_stubs.write_libcxx_stub(folder / "sdk", macos_stubs.zig_libcxx_archives(
            zig, folder / "libcxx", dict(os.environ)))
        for name in sorted(frameworks_named(commands.values())):
            macos_stubs.write_empty_framework_stub(folder / "sdk", name)
    except macos_stubs.StubError as error:
        fail(f"link stubs: {error}")
    print(f"macos-link: stubs of {', '.join(sorted(used))}, libc++, libSystem")

    # Every file is linked, so that one run names every object that does not link.
    failed = [output for output in outputs if not run_command(folder, output, commands[output])]
    if failed:
        fail("these do not link for macOS (the objects named above call what macOS, its libc++ "
             "or Qt does not have):\n  " + "\n  ".join(failed))
    # What the read-back checks: each file and the macOS version it is for.
    (folder / "deliverables.txt").write_text(
        "".join(f"{output}\t{targets[target]}\n" for output, target in deliverables))
    print(f"macos-link: linked {len(deliverables)} deliverables")


if __name__ == "__main__":
    main()
