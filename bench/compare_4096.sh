#!/usr/bin/env bash
# Renders a project holding one POINT attractor at 4096x4096 with
# talvoric-render, and ImageMagick's radial gradient of the same size, both
# to BMP and both to PNG, in the same run; prints the best of a few timings
# of each, their ratio (below 1: talvoric-render is faster) and, where GNU
# time is installed (/usr/bin/time), the peak memory of each.
#   bench/compare_4096.sh [BUILD_DIR] [RUNS]      (default: build, 3)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
runs=${2:-3}
render="$build/run/talvoric-render"
if [ ! -x "$render" ]; then
  echo "compare_4096: $render not found; build first (cmake -S . -B build -DCMAKE_BUILD_TYPE=Release)" >&2
  exit 1
fi
command -v convert >/dev/null || { echo "compare_4096: ImageMagick's convert is missing" >&2; exit 1; }
gnu_time=
if [ -x /usr/bin/time ] && /usr/bin/time -f '%M' true >/dev/null 2>&1; then gnu_time=/usr/bin/time; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '\xef\xbb\xbfPoint\r\nOne white point\r\n4096\r\n4096\r\nPOINT,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.5\r\n' \
  > "$work/point.mivo"

# Seconds taken by one run of the command given.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}

# Peak resident memory of one run, in MiB; "?" without GNU time.
peak_mib() {
  if [ -z "$gnu_time" ]; then echo "?"; return; fi
  "$gnu_time" -f '%M' -o "$work/peak" "$@" >/dev/null
  awk '{ printf "%.1f\n", $1 / 1024 }' "$work/peak"
}

best() { printf '%s\n' "$@" | sort -g | head -n 1; }

echo "machine: $(nproc) cores"
for ext in bmp png; do
  # Alternating runs, so that both see the same machine load.
  ours=()
  theirs=()
  for _ in $(seq "$runs"); do
    ours+=("$(seconds "$render" "$work/point.mivo" "$work/ours.$ext")")
    theirs+=("$(seconds convert -size 4096x4096 radial-gradient:white-black "$work/theirs.$ext")")
  done
  best_ours=$(best "${ours[@]}")
  best_theirs=$(best "${theirs[@]}")
  mem_ours=$(peak_mib "$render" "$work/point.mivo" "$work/ours.$ext")
  mem_theirs=$(peak_mib convert -size 4096x4096 radial-gradient:white-black "$work/theirs.$ext")
  printf 'talvoric-render, one POINT, 4096x4096 -> %s: %.3f s, peak %s MiB (runs: %s)\n' \
    "${ext^^}" "$best_ours" "$mem_ours" "${ours[*]}"
  printf 'ImageMagick radial-gradient, 4096x4096 -> %s: %.3f s, peak %s MiB (runs: %s)\n' \
    "${ext^^}" "$best_theirs" "$mem_theirs" "${theirs[*]}"
  awk -v a="$best_ours" -v b="$best_theirs" -v e="${ext^^}" \
    'BEGIN { printf "%s ratio talvoric-render / ImageMagick: %.2f\n", e, a / b }'
done
