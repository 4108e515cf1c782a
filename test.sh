#!/usr/bin/env bash
# Installs what is missing, builds Talvoric with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through ctest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$root/build-asan"

"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DTALVORIC_SANITIZE=ON -DTALVORIC_WERROR=ON

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"
# Short fuzz runs: every fuzz target for a while (30 s each unless
# TALVORIC_FUZZ_SECONDS says otherwise; 0 leaves them out) from a scratch
# copy of its seeds. A crash, hang or over-allocation fails the run; the
# input is kept in build-fuzz/artifacts.
fuzz_seconds=${TALVORIC_FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" -gt 0 ]; then
  TALVORIC_FUZZ_QUIET=1 TALVORIC_FUZZ_ARTIFACTS="$root/build-fuzz/artifacts" \
    "$root/fuzz/run.sh" all "$fuzz_seconds"
fi

cd "$build"
ctest --output-on-failure -j "$(nproc)"
