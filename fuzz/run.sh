#!/usr/bin/env bash
# Runs the fuzz targets under AddressSanitizer and UndefinedBehaviorSanitizer.
#   fuzz/run.sh TARGET|all SECONDS [extra libFuzzer options...]
# TARGET is attractor_line, project_file, lang_file, data_file,
# recovery_copy, render_arguments, generator_api or data_file_plain; "all"
# runs them all, each for SECONDS: one after the other, or side by side with
# TALVORIC_FUZZ_QUIET=1. data_file_plain is the data file target built
# without the sanitizers and run under valgrind (from the data_file seeds),
# which sees the reads of never-written memory that the sanitizers' filled
# memory and the uninstrumented library hide.
#
# The fuzzers are built in build-fuzz (clang; configured here when missing;
# TALVORIC_FUZZ_BUILD names another folder). Each run starts from a scratch
# copy of fuzz/corpus/TARGET, so the repository's seeds never grow; set
# TALVORIC_FUZZ_CORPUS to a folder of your own to keep what a long run finds
# (one subfolder per target). Crashes, hangs and over-allocations are written
# to TALVORIC_FUZZ_ARTIFACTS (default: fuzz-artifacts/ in the current
# folder) and make the script fail. With TALVORIC_FUZZ_QUIET=1 the fuzzer's
# output is kept back and only a summary line per target is printed, or the
# end of the output when a target fails; the targets then run side by side.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
targets=(attractor_line project_file lang_file data_file recovery_copy render_arguments
         generator_api data_file_plain)

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET|all SECONDS [libFuzzer options...]" >&2
  exit 2
fi
which=$1
seconds=$2
shift 2
if [ "$which" = all ]; then
  chosen=("${targets[@]}")
else
  case " ${targets[*]} " in
    *" $which "*) chosen=("$which") ;;
    *) echo "unknown target $which (one of: ${targets[*]}, all)" >&2; exit 2 ;;
  esac
fi

build=${TALVORIC_FUZZ_BUILD:-$root/build-fuzz}
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTALVORIC_FUZZ=ON -DTALVORIC_WERROR=ON -DTALVORIC_UNITY=ON >/dev/null
fi
if ! build_log=$(cmake --build "$build" -j "$(nproc)" --target fuzzers 2>&1); then
  echo "$build_log" >&2
  echo "fuzz: the fuzz targets do not build" >&2
  exit 1
fi

artifacts=$(realpath -m "${TALVORIC_FUZZ_ARTIFACTS:-$PWD/fuzz-artifacts}")
mkdir -p "$artifacts"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvoric-fuzz-run.XXXXXX")
# The targets write and save files for every input; on a memory file system
# the flushes to disk that every save makes cost nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  files=$(mktemp -d /dev/shm/talvoric-fuzz-files.XXXXXX)
else
  files=$scratch/files
  mkdir -p "$files"
fi
trap 'rm -rf "$scratch" "$files"' EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"

# One target: its own scratch copy of the seeds and its own folder for the
# files it writes, so that several can run at once.
fuzz_one() {
  local target=$1
  shift
  local corpus seeds=$root/fuzz/corpus/$target
  if [ -n "${TALVORIC_FUZZ_CORPUS:-}" ]; then
    corpus=$TALVORIC_FUZZ_CORPUS/$target
  else
    corpus=$scratch/corpus/$target
  fi
  # Memory: every input is small, so one allocation above 256 MB or a
  # process above 2 GB (with the sanitizers' own share) is a finding.
  local runner=() limits=(-timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=256)
  if [ "$target" = data_file_plain ]; then
    if ! command -v valgrind >/dev/null; then
      echo "fuzz: data_file_plain runs under valgrind, which is not installed" >&2
      return 1
    fi
    seeds=$root/fuzz/corpus/data_file
    # Any error valgrind sees fails the input (the target asks valgrind after
    # each one); the inputs run some fifty times slower.
    runner=(valgrind -q --error-exitcode=99)
    limits=(-timeout=300 -rss_limit_mb=0)
  fi
  mkdir -p "$corpus" "$files/$target"
  cp -n "$seeds"/* "$corpus"/
  env TMPDIR="$files/$target" "${runner[@]}" "$build/fuzz/${target}_fuzzer" "$corpus" \
    -dict="$root/fuzz/talvoric.dict" -max_total_time="$seconds" "${limits[@]}" \
    -print_final_stats=1 -artifact_prefix="$artifacts/${target}-" "$@"
}

status=0
if [ -n "${TALVORIC_FUZZ_QUIET:-}" ]; then
  # Quiet: the targets run side by side (their output goes to logs), each
  # for the whole time, and a summary line per target follows.
  echo "fuzz: ${chosen[*]} side by side for ${seconds}s"
  pids=()
  for target in "${chosen[@]}"; do
    fuzz_one "$target" "$@" >"$scratch/$target.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!chosen[@]}"; do
    target=${chosen[$i]}
    log=$scratch/$target.log
    if wait "${pids[$i]}"; then
      runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
      speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
      cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
      echo "fuzz: $target passed: ${runs:-?} inputs, ${speed:-?}/s, $cov"
    else
      tail -n 80 "$log" >&2
      echo "fuzz: $target FAILED; the input is in $artifacts" >&2
      status=1
    fi
  done
else
  for target in "${chosen[@]}"; do
    echo "fuzz: $target for ${seconds}s"
    if ! fuzz_one "$target" "$@"; then
      echo "fuzz: $target FAILED; the input is in $artifacts" >&2
      status=1
    fi
  done
fi
exit $status
