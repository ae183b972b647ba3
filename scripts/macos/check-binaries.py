#!/usr/bin/env python3
"""Reads the linked macOS deliverables back and checks what the host bundle expects of them.

For each file of <link folder>/deliverables.txt (written by macos-link.py), from its load
commands (llvm-objdump --macho --private-headers) and symbols (llvm-nm -m):
  - a 64-bit x86-64 Mach-O file, a dylib for a plugin and an executable otherwise, with
    two-level namespace binding;
  - a plugin's install name @rpath/<file name> and its three run paths; the host's and the
    helper's run path to the host bundle's Frameworks folder;
  - a plugin's current version, the project's (<build>/product-version.txt), and its
    compatibility version, <major>.0.0;
  - the lowest macOS version (LC_BUILD_VERSION): 15.0 for the plugins and the host, 12.0 for
    the helper;
  - every loaded library in /usr/lib/, /System/Library/Frameworks/ or a Qt framework through
    the run path, and each one bound to by at least one symbol;
  - a plugin's Qt entry points and its __TEXT,qtmetadata section.
Prints one line per file; fails on any difference, and unless every deliverable of the
build's own list (<build>/product-deliverables.txt) was linked, checked and found right.

    scripts/macos/check-binaries.py <link folder> <build>/product-deliverables.txt
"""

import re
import subprocess
import sys
from pathlib import Path

TOOL_TIME_LIMIT_S = 300
FRAMEWORKS_RUN_PATHS = ["@executable_path/../Frameworks", "@loader_path/../Frameworks",
                        "/Applications/PLM.app/Contents/Frameworks"]

# What each kind of deliverable must be, by where it lies in the bundle.
KINDS = [
    ("plugin", re.compile(r"PLM\.app/Contents/PlugIns/(lib[^/]+\.dylib)$"),
     dict(filetype="DYLIB", minos="15.0", rpaths=FRAMEWORKS_RUN_PATHS, plugin=True)),
    ("host", re.compile(r"PLM\.app/Contents/MacOS/plm-host$"),
     dict(filetype="EXECUTE", minos="15.0", rpaths=["@executable_path/../Frameworks"], plugin=False)),
    ("helper", re.compile(r"PLM\.app/Contents/Helpers/NodeSetup\.app/Contents/MacOS/NodeSetup$"),
     dict(filetype="EXECUTE", minos="12.0", rpaths=["@executable_path/../../../../Frameworks"], plugin=False)),
]
LOAD_COMMANDS = {"LC_LOAD_DYLIB", "LC_LOAD_WEAK_DYLIB", "LC_REEXPORT_DYLIB", "LC_LAZY_LOAD_DYLIB",
                 "LC_LOAD_UPWARD_DYLIB"}
ALLOWED_LIBRARY = re.compile(r"^(/usr/lib/|/System/Library/Frameworks/|@rpath/Qt[A-Za-z0-9]*\.framework/)")
PLUGIN_EXPORTS = ["_qt_plugin_instance", "_qt_plugin_query_metadata_v2"]


def tool(*arguments):
    try:
        done = subprocess.run(arguments, capture_output=True, text=True, errors="replace",
                              stdin=subprocess.DEVNULL, timeout=TOOL_TIME_LIMIT_S)
    except subprocess.TimeoutExpired:
        raise SystemExit(f"macos-check: {arguments[0]} gave no answer for {arguments[-1]} within {TOOL_TIME_LIMIT_S} s")
    if done.returncode != 0:
        raise SystemExit(f"macos-check: {' '.join(arguments)} failed: {done.stderr.strip()}")
    return done.stdout


def read_headers(path):
    """Mach header fields and the load commands, each a dict of its lines' first words."""
    lines = tool("llvm-objdump", "--macho", "--private-headers", str(path)).splitlines()
    header = next((l.split() for l in lines if l.startswith("MH_MAGIC")), None)
    commands, sections, current = [], [], None
    for line in lines:
        words = line.split()
        if len(words) < 2:
            continue
        if words[0] == "cmd":
            current = {"cmd": words[1]}
            commands.append(current)
        elif current is not None and words[0] in ("name", "path"):
            current[words[0]] = re.sub(r" \(offset \d+\)$", "", line.strip().split(" ", 1)[1].strip())
        elif current is not None and words[0] in ("minos", "sdk"):
            current[words[0]] = words[1]
        elif current is not None and words[0] in ("current", "compatibility") and words[1] == "version":
            current[words[0]] = words[2]
        elif words[0] == "sectname":
            sections.append([words[1], None])
        elif words[0] == "segname" and sections and sections[-1][1] is None:
            sections[-1][1] = words[1]
    return header, commands, {(segment, name) for name, segment in sections}


def short_name(install_name):
    """The library name llvm-nm -m gives in "(from …)"."""
    return install_name.rsplit("/", 1)[-1].split(".", 1)[0]


def check(folder, relative, version):
    kind, expected = next(((k, e) for k, pattern, e in KINDS if pattern.search(relative)), (None, None))
    if kind is None:
        return [f"no expectation for a deliverable at {relative}"], ""
    path = folder / relative
    problems = []
    header, commands, sections = read_headers(path)
    if header is None or header[0] != "MH_MAGIC_64" or header[1] != "X86_64":
        return [f"not a 64-bit x86-64 Mach-O file ({' '.join(header or ['no Mach header'])[:60]})"], ""
    if header[4] != expected["filetype"]:
        problems.append(f"file type MH_{header[4]}, not MH_{expected['filetype']}")
    if "TWOLEVEL" not in header[7:]:
        problems.append("no two-level namespace binding")

    ids = [c.get("name") for c in commands if c["cmd"] == "LC_ID_DYLIB"]
    if expected["plugin"]:
        want_id = "@rpath/" + Path(relative).name
        if ids != [want_id]:
            problems.append(f"install name {ids}, not {want_id}")
        want_versions = [(version, version.split(".")[0] + ".0.0")]
        dylib_versions = [(c.get("current"), c.get("compatibility")) for c in commands if c["cmd"] == "LC_ID_DYLIB"]
        if dylib_versions != want_versions:
            problems.append(f"current and compatibility versions {dylib_versions}, not {want_versions}")
        if any(c["cmd"] == "LC_LOAD_DYLINKER" for c in commands):
            problems.append("a dylib with a dynamic loader command")
    elif ids:
        problems.append(f"an executable with an install name {ids}")
    rpaths = [c.get("path") for c in commands if c["cmd"] == "LC_RPATH"]
    if rpaths != expected["rpaths"]:
        problems.append(f"run paths {rpaths}, not {expected['rpaths']}")
    versions = [c for c in commands if c["cmd"] == "LC_BUILD_VERSION"]
    if [v.get("minos") for v in versions] != [expected["minos"]]:
        problems.append(f"minimum macOS {[v.get('minos') for v in versions]}, not {expected['minos']}")

    loaded = [c.get("name", "") for c in commands if c["cmd"] in LOAD_COMMANDS]
    for name in loaded:
        if not ALLOWED_LIBRARY.match(name):
            problems.append(f"loads {name}, which is neither macOS's nor a Qt framework in the bundle")
    bindings = {}
    for line in tool("llvm-nm", "-m", "--undefined-only", str(path)).splitlines():
        source = re.search(r"\((from [^)]+|dynamically looked up)\)\s*$", line)
        if not source or not source.group(1).startswith("from "):
            problems.append(f"symbol bound to no library: {line.strip()}")
            continue
        bindings[source.group(1)[5:]] = bindings.get(source.group(1)[5:], 0) + 1
    for name in loaded:
        if not bindings.get(short_name(name)):
            problems.append(f"loads {name} but binds no symbol from it")

    if expected["plugin"]:
        exported = set()
        for line in tool("llvm-nm", "-m", "--defined-only", "--extern-only", str(path)).splitlines():
            words = line.split()
            if "external" in words and "private" not in words:
                exported.add(words[-1])
        problems += [f"does not export {symbol}" for symbol in PLUGIN_EXPORTS if symbol not in exported]
        if ("__TEXT", "qtmetadata") not in sections:
            problems.append("no __TEXT,qtmetadata section")

    summary = (f"MH_{header[4]} x86_64 macOS {expected['minos']}"
               + (f", id {ids[0]} {version}" if ids else "")
               + f", rpath {' '.join(rpaths)}"
               + f", loads {' '.join(f'{short_name(n)}:{bindings.get(short_name(n), 0)}' for n in loaded)}"
               + (", exports qt_plugin_instance qt_plugin_query_metadata_v2, __TEXT,qtmetadata" if expected["plugin"] else ""))
    return problems, summary


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: scripts/macos/check-binaries.py <link folder> <build>/product-deliverables.txt")
    folder, build_list = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    linked = [line.split("\t") for line in (folder / "deliverables.txt").read_text().splitlines() if line]
    listed = [relative for relative, _, _ in linked]
    required = [line.split("\t")[0] for line in build_list.read_text().splitlines() if line.strip()]
    version = (build_list.parent / "product-version.txt").read_text().strip()
    failed = False
    missing = sorted(set(required) - {target for _, _, target in linked})
    if missing:
        print(f"macos-check: not linked, though {build_list} lists them: {', '.join(missing)}", file=sys.stderr)
        failed = True
    for kind, pattern, _ in KINDS:
        if not any(pattern.search(relative) for relative in listed):
            print(f"macos-check: no {kind} among the linked files", file=sys.stderr)
            failed = True
    checked = set()
    for relative, _, target in linked:
        problems, summary = check(folder, relative, version)
        name = relative.removeprefix("PLM.app/Contents/")
        if problems:
            failed = True
            print(f"macos-check: FAILED {name}: " + "; ".join(problems), file=sys.stderr)
        else:
            checked.add(target)
            print(f"macos-check: ok {name}: {summary}")
    print(f"macos-check: {len(checked & set(required))} of the {len(required)} deliverables of {build_list.name} "
          "linked and found right")
    if failed or not set(required) <= checked:
        raise SystemExit("macos-check: the macOS files differ from what the host bundle expects")


if __name__ == "__main__":
    main()
