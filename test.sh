#!/usr/bin/env bash
# Installs what is missing (the editor's packages and those of the tests, the
# fuzz targets and the benchmarks, and the de_DE.UTF-8 locale that the
# locale tests need), builds Talvoric with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the threaded render test and the recovery
# copy keeper's tests in a ThreadSanitizer build (build-tsan), compiles an
# optimised build (build-release), runs every
# fuzz target for a short while (build-fuzz; TALVORIC_FUZZ_SECONDS, 0 leaves
# them out), then every test through ctest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$root/build-asan"

# The three builds start from scratch in a fresh clone: the libraries and the
# test programs are compiled in batches (TALVORIC_UNITY), which reads the
# common headers once a batch rather than once a file.
"$root/scripts/setup.sh" --for-tests "$build" -DCMAKE_BUILD_TYPE=Debug -DTALVORIC_SANITIZE=ON -DTALVORIC_WERROR=ON \
  -DTALVORIC_UNITY=ON

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"

# ThreadSanitizer: the threaded pixel pass and the recovery copy's writer
# thread, in a build of its own that holds only the core and their tests. Any race fails the run (after the main run, so
# that the output still ends with the main summary). Address-space
# randomisation is switched off where possible: some kernels randomise more
# than this ThreadSanitizer can map around.
tsan_build="$root/build-tsan"
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then no_aslr=(setarch "$(uname -m)" -R); fi
cmake -S "$root" -B "$tsan_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVORIC_TSAN=ON \
  -DTALVORIC_WERROR=ON -DTALVORIC_BENCH=OFF -DTALVORIC_UNITY=ON >/dev/null
"${no_aslr[@]}" cmake --build "$tsan_build" -j "$(nproc)" --target render_threads_tests recovery_keeper_tests
tsan_status=0
(cd "$tsan_build" && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
  "${no_aslr[@]}" ctest --output-on-failure --no-tests=error -R '^(RenderThreads|RecoveryKeeper)') || tsan_status=$?

# An optimised build without batches, compiled but not run: the optimiser and
# the hardening flags of a Release build warn of what the debug build cannot
# see (an unchecked result, a pointer left dangling), and each source must
# compile on its own.
cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DTALVORIC_WERROR=ON >/dev/null
cmake --build "$root/build-release" -j "$(nproc)" >/dev/null

# Short fuzz runs: every fuzz target for a while, side by side (30 s unless
# TALVORIC_FUZZ_SECONDS says otherwise; 0 leaves them out), each from a
# scratch copy of its seeds. A crash, hang or over-allocation fails the run; the
# input is kept in build-fuzz/artifacts.
fuzz_seconds=${TALVORIC_FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" -gt 0 ]; then
  TALVORIC_FUZZ_QUIET=1 TALVORIC_FUZZ_ARTIFACTS="$root/build-fuzz/artifacts" \
    "$root/fuzz/run.sh" all "$fuzz_seconds"
fi

# Three times as many tests as cores at a time: the end-to-end scenarios and
# the tests on private X servers spend most of their time waiting for a
# server or for the editor to draw, not computing (on two cores, six at a
# time took 128 s where four took 147 s).
cd "$build"
ctest --output-on-failure -j "$(($(nproc) * 3))" 2>&1 | tee "$build/ctest.log"

# A test on a private X server that could not start one is counted as
# skipped, not passed (ctest lists it as such at the end). That fails the
# run unless TALVORIC_ALLOW_GUI_SKIP=1 says a run without them is meant.
skipped=$(sed -n 's/^[[:space:]]*[0-9][0-9]* - \(.*\) (Skipped)$/\1/p' "$build/ctest.log")
gui_tests=$(ctest -N -L gui | sed -n 's/^[[:space:]]*Test[[:space:]]*#[0-9]*: //p')
gui_skipped=$(grep -Fxf <(printf '%s\n' "$gui_tests") <<<"$skipped" || true)
if [ -n "$gui_skipped" ]; then
  count=$(wc -l <<<"$gui_skipped")
  if [ "${TALVORIC_ALLOW_GUI_SKIP:-0}" = 1 ]; then
    echo "test.sh: $count GUI tests were skipped (allowed by TALVORIC_ALLOW_GUI_SKIP=1)" >&2
  else
    echo "test.sh: $count GUI tests were skipped, for want of an X server (Xvfb);" \
      "ctest lists them above" >&2
    echo "test.sh: set TALVORIC_ALLOW_GUI_SKIP=1 to let a run without them pass" >&2
    exit 1
  fi
fi
if [ "$tsan_status" -ne 0 ]; then
  echo "test.sh: the ThreadSanitizer run failed (see its output above)" >&2
  exit "$tsan_status"
fi
