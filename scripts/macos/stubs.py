"""Link stubs (text-based .tbd files, TAPI v4) of the macOS libraries the deliverables load.

- libSystem: zig's stub of one macOS version (zig 0.11 has 11, 12 and 13), in an SDK folder of
  that version, so that a deliverable linked against it can use only what that macOS has.

- Qt: one framework stub per Qt module, QtX.framework/QtX.tbd with the install name
  @rpath/QtX.framework/Versions/A/QtX. Its exports are those of Debian's library of the same
  module with Mach-O's leading underscore, plus:
  * the libc++ spelling of each Qt function whose Linux spelling names a libstdc++ type and
    which our objects call: Debian's Qt is built against libstdc++, Qt for macOS against
    libc++, so e.g. std::__cxx11::basic_string becomes std::__1::basic_string. The match is
    made on demangled names and printed;
  * the functions that only Qt for macOS has (scripts/macos/qt-only.txt).
- libc++: /usr/lib/libc++.1.dylib with the exports of the libc++ and libc++abi that zig builds
  for macOS. On a Mac libc++.1.dylib re-exports libc++abi.dylib; here one stub carries both,
  so that every C++ runtime binding names libc++.1.dylib and no deliverable loads libc++abi
  on its own.
- A system framework the build names but whose exports we do not have (Qt's CMake package
  names OpenGL and AGL): a stub with no exports. Nothing can bind to it, so the linker drops
  it (-dead_strip_dylibs), and a call into it fails the link instead of passing unchecked.
"""

import json
import re
import shutil
import subprocess
from pathlib import Path

TOOL_TIME_LIMIT_S = 600
# zig's first build of libc++ and libc++abi for macOS takes minutes on a busy machine.
LIBCXX_BUILD_TIME_LIMIT_S = 2400
QT_ONLY_LIST = Path(__file__).with_name("qt-only.txt")


class StubError(Exception):
    pass


def run(arguments, with_errors=False, time_limit=TOOL_TIME_LIMIT_S, **options):
    try:
        options.setdefault("stdin", subprocess.DEVNULL) if "input" not in options else None
        done = subprocess.run(arguments, capture_output=True, text=True, errors="replace",
                              timeout=time_limit, **options)
    except subprocess.TimeoutExpired:
        raise StubError(f"{arguments[0]} gave no answer within {time_limit} s")
    if done.returncode != 0:
        raise StubError(f"{' '.join(map(str, arguments[:3]))} … failed:\n{done.stderr.strip()}")
    return done.stdout + (done.stderr if with_errors else "")


def write_tbd(path, install_name, exports):
    quoted = ", ".join("'" + name.replace("'", "''") + "'" for name in sorted(exports))
    text = ("--- !tapi-tbd\ntbd-version: 4\ntargets: [ x86_64-macos ]\n"
            f"install-name: '{install_name}'\n")
    if exports:
        text += f"exports:\n  - targets: [ x86_64-macos ]\n    symbols: [ {quoted} ]\n"
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text + "...\n")


def demangle(names):
    """Itanium names without Mach-O's underscore -> demangled text, in order."""
    if not names:
        return []
    out = run(["c++filt"], input="\n".join(names) + "\n").splitlines()
    if len(out) != len(names):
        raise StubError("c++filt answered a different number of lines than it was given")
    return out


def normal_form(demangled):
    """The same function in libstdc++ and libc++ spelling gives the same text. libstdc++ tags
    a function returning one of its new-ABI types with [abi:cxx11]; libc++ does not."""
    text = demangled.replace("std::__1::", "std::").replace("std::__cxx11::", "std::")
    text = text.replace("[abi:cxx11]", "")
    return re.sub(r"\s+", " ", text)


def linux_exports(library):
    out = run(["nm", "-D", "--defined-only", "--without-symbol-versions", library])
    return {line.split()[-1] for line in out.splitlines() if len(line.split()) == 3}


def qt_only_functions():
    functions = {}
    for line in QT_ONLY_LIST.read_text().splitlines():
        line = line.split("#", 1)[0].split()
        if line:
            functions.setdefault(line[0], set()).add(line[1])
    return functions


def write_qt_stubs(stub_dir, modules, wanted):
    """modules: framework name -> Debian library; wanted: undefined Mach-O symbols of our objects."""
    exports = {name: {"_" + s for s in linux_exports(lib)} for name, lib in modules.items()}
    for name, symbols in qt_only_functions().items():
        if name in exports:
            exports[name] |= symbols
    known = set().union(*exports.values()) if exports else set()

    # Our C++ calls that no Qt export has as spelled (most are libc++'s own).
    unresolved = sorted(s for s in wanted - known if s.startswith("__Z"))
    candidates = [(m, s) for m in exports for s in sorted(exports[m]) if "St" in s or "B5cxx11" in s]
    by_form = {}
    for (module, symbol), demangled in zip(candidates, demangle([s[1:] for _, s in candidates])):
        by_form.setdefault(normal_form(demangled), []).append((module, symbol))
    matches = []
    for symbol, demangled in zip(unresolved, demangle([s[1:] for s in unresolved])):
        found = by_form.get(normal_form(demangled), [])
        if len(found) == 1:
            module, linux_symbol = found[0]
            exports[module].add(symbol)
            matches.append(f"{module}: {symbol} for {linux_symbol[1:]} ({demangled})")
    for name, symbols in exports.items():
        write_tbd(stub_dir / f"{name}.framework" / f"{name}.tbd",
                  f"@rpath/{name}.framework/Versions/A/{name}", symbols)
    return matches


def zig_lib_dir(zig):
    return Path(json.loads(run([zig, "env"]))["lib_dir"])


def zig_libsystem_versions(zig):
    """The macOS major versions zig has a libSystem stub of."""
    stubs = (zig_lib_dir(zig) / "libc" / "darwin").glob("libSystem.*.tbd")
    versions = {int(m.group(1)) for m in (re.fullmatch(r"libSystem\.(\d+)\.tbd", p.name) for p in stubs) if m}
    if not versions:
        raise StubError(f"no libSystem.<version>.tbd in {zig_lib_dir(zig) / 'libc' / 'darwin'}")
    return versions


def write_sdk(zig, sdk, major):
    """An SDK folder for macOS <major>: its libSystem stub and the settings clang reads (the
    SDK version goes into each file's LC_BUILD_VERSION)."""
    (sdk / "usr" / "lib").mkdir(parents=True, exist_ok=True)
    shutil.copyfile(zig_lib_dir(zig) / "libc" / "darwin" / f"libSystem.{major}.tbd", sdk / "usr/lib/libSystem.tbd")
    (sdk / "SDKSettings.json").write_text(json.dumps(
        {"Version": f"{major}.0", "CanonicalName": f"macosx{major}.0", "MaximumDeploymentTarget": f"{major}.0.99"}) + "\n")


def zig_libcxx_archives(zig, scratch, environment):
    """Has zig build its libc++ and libc++abi for macOS (cached after the first time)."""
    scratch.mkdir(parents=True, exist_ok=True)
    source = scratch / "uses-libcxx.cpp"
    source.write_text("#include <string>\nint main(int argc, char **) { return int(std::to_string(argc).size()); }\n")
    out = run([zig, "build-exe", "-target", "x86_64-macos.13.0", "-lc++", str(source),
               f"-femit-bin={scratch / 'uses-libcxx'}", "--verbose-link"],
              with_errors=True, time_limit=LIBCXX_BUILD_TIME_LIMIT_S, cwd=scratch, env=environment)
    archives = {}
    for path in re.findall(r"\S+/libc\+\+(?:abi)?\.a", out):
        archives[Path(path).name] = path
    if set(archives) != {"libc++.a", "libc++abi.a"}:
        raise StubError("zig did not name its libc++.a and libc++abi.a (zig build-exe --verbose-link)")
    return archives


def archive_exports(archive):
    out = run(["llvm-nm", "--defined-only", "--extern-only", "--just-symbol-name", archive])
    return {line for line in out.splitlines() if line and not line.endswith(":")}


def write_libcxx_stub(sdk, archives):
    exports = archive_exports(archives["libc++.a"]) | archive_exports(archives["libc++abi.a"])
    write_tbd(sdk / "usr/lib/libc++.tbd", "/usr/lib/libc++.1.dylib", exports)


def write_empty_framework_stub(sdk, name):
    write_tbd(sdk / f"System/Library/Frameworks/{name}.framework/{name}.tbd",
              f"/System/Library/Frameworks/{name}.framework/Versions/A/{name}", set())
