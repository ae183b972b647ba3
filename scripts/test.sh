#!/usr/bin/env bash
# The whole test job on a fresh Debian machine: install what is missing, then
#   1. the normal build; every product file compiled for x86-64 macOS with zig's toolchain
#      and the macOS shape of the build checked (scripts/macos/compile.py,
#      scripts/macos/link-shape.sh); the deliverables linked as x86-64 Mach-O files and read
#      back (scripts/macos/link.sh); every test,
#   2. every test again under AddressSanitizer + UndefinedBehaviorSanitizer,
#   3. the concurrency tests whose hand-offs between threads are our own code under
#      ThreadSanitizer (label tsan; tests that hand work over through Qt's queued calls
#      are left out: Debian's Qt is not built for the tool, so it cannot see Qt's own
#      synchronisation and reports races that are not there),
#   4. each libFuzzer target for a short, bounded time from its seed corpus,
#   5. clang-tidy over the product's code, shellcheck over every shell script,
#   6. every test again against the host's Qt (6.8), built with deprecations as errors, in a
#      Debian 13 root outside the clone (scripts/qt68/test.sh), and its pictures rendered.
# The macOS link stage's Qt stubs are made from that root's Qt 6.8, so the root is made (or
# found) first, in the background while the normal build runs.
# Tests run side by side, one per core (tests that cannot share the machine say so in their
# CMake files: RUN_SERIAL, RESOURCE_LOCK); each sanitizer build makes only the programs its
# tests run. Builds go through the compiler cache (CMakeLists.txt), which lives outside the
# clone, so a later clone reuses it.
# Any failure, and any sanitizer report (also from a child process), fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

started=$SECONDS
stage_started=
stage() {
    [ -z "$stage_started" ] || printf '(that stage: %ds)\n' "$((SECONDS - stage_started))"
    stage_started=$SECONDS
    printf '\n===== %s (%ds so far)\n' "$*" "$((SECONDS - started))"
}
jobs=$(nproc)

# Sanitizers write their reports into this folder instead of only to standard error, so
# a report from a child process that a test does not look at still fails the run.
reports=$(mktemp -d)
# The Debian 13 root with the host's Qt: its downloads and the compiler do not wait on each
# other. Its messages are shown when the macOS link stage needs it.
root_out=$(mktemp -d)
# A session of its own, so that a run that stops early ends debootstrap and apt with it.
setsid scripts/qt68/root.sh >"$root_out/path" 2>"$root_out/log" &
root_pid=$!
trap 'kill -- -"$root_pid" 2>/dev/null || true; rm -rf "$reports" "$root_out"' EXIT
# Waits for the root and sets qt_root to its path.
wait_for_qt68_root() {
    local status=0
    wait "$root_pid" || status=$?
    cat "$root_out/log" >&2
    if [ "$status" -ne 0 ]; then
        echo "test: the Debian 13 root with Qt 6.8 could not be made (exit $status; its reason is above)" >&2
        return 1
    fi
    qt_root=$(cat "$root_out/path")
}
no_reports() {
    if compgen -G "$reports/*" >/dev/null; then
        echo "sanitizer reports:"
        cat "$reports"/*
        return 1
    fi
}

stage "normal build"
scripts/build.sh default

stage "macOS: every product file compiled for x86-64 macOS, the macOS shape of the build"
zig=$(scripts/macos/install-zig.sh)
scripts/macos/compile.py --zig "$zig" build
scripts/macos/link-shape.sh "$zig"

stage "macOS: the deliverables linked as x86-64 Mach-O files and their load commands checked"
wait_for_qt68_root
scripts/macos/link.sh "$zig" "$qt_root" build

stage "every test"
ctest --test-dir build --output-on-failure --timeout 600 -LE fuzz -j "$jobs"

stage "AddressSanitizer + UndefinedBehaviorSanitizer: every test"
cmake --preset asan >/dev/null
ninja -C build-asan plm-tests
ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:abort_on_error=1" \
UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" \
    ctest --test-dir build-asan --output-on-failure --timeout 900 -LE fuzz -j "$jobs"
no_reports

stage "ThreadSanitizer: the tests labelled tsan"
cmake --preset tsan >/dev/null
ninja -C build-tsan plm-tests-tsan
TSAN_OPTIONS="log_path=$reports/tsan:halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/tsan.supp:print_suppressions=0" \
    ctest --test-dir build-tsan --output-on-failure --timeout 1200 -L tsan -j "$jobs"
no_reports

stage "libFuzzer targets"
cmake --preset fuzz >/dev/null
ninja -C build-fuzz fuzzers
ctest --test-dir build-fuzz --output-on-failure -L fuzz -j "$jobs"

stage "clang-tidy and shellcheck"
scripts/tidy.sh build-fuzz
scripts/shellcheck.sh

stage "Qt 6.8 (the host's): every test, qmllint and the pictures, in $qt_root"
scripts/qt68/test.sh

stage "done"
