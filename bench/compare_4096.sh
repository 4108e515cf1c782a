#!/usr/bin/env bash
# Renders a project holding one POINT attractor at 4096x4096 to a BMP with
# talvoric-render, and ImageMagick's radial gradient of the same size to a
# BMP, in the same run; prints the best of a few timings of each and the
# ratio (below 1: talvoric-render is faster).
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

# Alternating runs, so that both see the same machine load.
ours=()
theirs=()
for _ in $(seq "$runs"); do
  ours+=("$(seconds "$render" "$work/point.mivo" "$work/ours.bmp")")
  theirs+=("$(seconds convert -size 4096x4096 radial-gradient:white-black "$work/theirs.bmp")")
done
best() { printf '%s\n' "$@" | sort -g | head -n 1; }
best_ours=$(best "${ours[@]}")
best_theirs=$(best "${theirs[@]}")
printf 'talvoric-render, one POINT, 4096x4096 -> BMP: %.3f s (runs: %s)\n' "$best_ours" "${ours[*]}"
printf 'ImageMagick radial-gradient, 4096x4096 -> BMP: %.3f s (runs: %s)\n' "$best_theirs" "${theirs[*]}"
awk -v a="$best_ours" -v b="$best_theirs" \
  'BEGIN { printf "ratio talvoric-render / ImageMagick: %.2f\n", a / b }'
