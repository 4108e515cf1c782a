#!/usr/bin/env bash
# The render-speed targets side by side, in one run, as whole processes that
# write picture files (talvoric-render; ImageMagick's convert where it draws
# the same kind of picture):
#   - one POINT against ImageMagick's radial gradient, 4096x4096, BMP and PNG
#   - a rotated ELLIPSE against ImageMagick's rotated elliptical radial
#     gradient, 4096x4096, BMP (target: no slower)
#   - a POLYNOMIAL band in TOCURVE mode, band 0.1, at 4096x4096 (target:
#     under 2 s) and 2048x2048 (target: under a quarter of that), BMP
#   - one attractor of each of the ten types in one document, 4096x4096, BMP
#     (target: under 1.5 s)
#   - the 320x240 preview with one attractor of each type and both
#     polynomial modes, time per render once prepared (target: under 4 ms),
#     from render_targets
# Each figure is the best of RUNS runs, alternating between the programs so
# that both see the same machine load; peak memory where GNU time is
# installed (/usr/bin/time). Ends with a table of the targets, met or missed.
#   bench/compare_4096.sh [BUILD_DIR] [RUNS]      (default: build, 3)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
runs=${2:-3}
render="$build/run/talvoric-render"
targets="$build/bench/render_targets"
if [ ! -x "$render" ]; then
  echo "compare_4096: $render not found; build first (cmake -S . -B build -DCMAKE_BUILD_TYPE=Release)" >&2
  exit 1
fi
command -v convert >/dev/null || { echo "compare_4096: ImageMagick's convert is missing" >&2; exit 1; }
gnu_time=
if [ -x /usr/bin/time ] && /usr/bin/time -f '%M' true >/dev/null 2>&1; then gnu_time=/usr/bin/time; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A project file: NAME SIZE LINE...
project() {
  local name=$1 size=$2
  shift 2
  {
    printf '\xef\xbb\xbf%s\r\n%s\r\n%s\r\n%s\r\n' "$name" "$name" "$size" "$size"
    printf '%s\r\n' "$@"
  } > "$work/$name.mivo"
}

point='POINT,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.5'
# Full axes 0.8 and 0.4 of the canvas, turned 30 degrees, band 0.1.
ellipse='ELLIPSE,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.8,0.4,30,0.1'
tocurve='POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.5,0.5,0.125,0,0.1,TOCURVE,2,1,0,0'
ten_types=(
  'GLOBAL,ATTRACT,255,128,0,1.0'
  "$point"
  'POINTE,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.8,0.4,30'
  'HBAR,ATTRACT,0,255,0,1.0,1.0,0.5,0.2'
  'VBAR,ABSORB,0,0,255,1.0,2.0,0.5,0.2'
  'BAR,ATTRACT,255,0,0,1.0,1.0,0.5,0.5,30,0.2'
  'POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.5,0.5,0.125,0,0.1,TOFUNCTIONVALUE,2,1,0,0'
  'CIRCLE,ATTRACT,0,255,255,1.0,1.0,0.5,0.5,0.3,0.1'
  'CIRCLEF,ATTRACT,255,0,255,1.0,1.0,0.5,0.5,0.2,0.1'
  "$ellipse"
)
project point 4096 "$point"
project ellipse 4096 "$ellipse"
project tocurve 4096 "$tocurve"
project ten 4096 "${ten_types[@]}"

# ImageMagick's counterparts: the same size, radii and turn.
im_point=(convert -size 4096x4096 radial-gradient:white-black)
im_ellipse=(convert -size 4096x4096 -define gradient:radii=1638,819 -define gradient:angle=30
            radial-gradient:white-black)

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

# Best time of RUNS runs of the command given (talvoric-render alone).
best_of() {
  local times=()
  for _ in $(seq "$runs"); do times+=("$(seconds "$@")"); done
  best "${times[@]}"
}

# side_by_side LABEL IM_LABEL EXT OURS_CMD... -- THEIRS_CMD...: alternating
# runs of both; prints both and their ratio; leaves the best in ours_best and
# theirs_best.
side_by_side() {
  local label=$1 im_label=$2 ext=$3
  shift 3
  local ours_cmd=() theirs_cmd=()
  while [ "$1" != "--" ]; do ours_cmd+=("$1"); shift; done
  shift
  theirs_cmd=("$@")
  local ours=() theirs=()
  for _ in $(seq "$runs"); do
    ours+=("$(seconds "${ours_cmd[@]}")")
    theirs+=("$(seconds "${theirs_cmd[@]}")")
  done
  ours_best=$(best "${ours[@]}")
  theirs_best=$(best "${theirs[@]}")
  printf '%-58s %7.3f s, peak %s MiB (runs: %s)\n' "talvoric-render, $label -> ${ext^^}:" \
    "$ours_best" "$(peak_mib "${ours_cmd[@]}")" "${ours[*]}"
  printf '%-58s %7.3f s, peak %s MiB (runs: %s)\n' "ImageMagick $im_label -> ${ext^^}:" \
    "$theirs_best" "$(peak_mib "${theirs_cmd[@]}")" "${theirs[*]}"
  awk -v a="$ours_best" -v b="$theirs_best" -v e="${ext^^}" \
    'BEGIN { printf "%s ratio talvoric-render / ImageMagick: %.2f\n", e, a / b }'
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo '?')"
echo "best of $runs runs each"
for ext in bmp png; do
  side_by_side "one POINT, 4096x4096" "radial-gradient" "$ext" \
    "$render" "$work/point.mivo" "$work/ours.$ext" -- "${im_point[@]}" "$work/theirs.$ext"
done

side_by_side "rotated ELLIPSE, 4096x4096" "rotated elliptical radial-gradient" bmp \
  "$render" "$work/ellipse.mivo" "$work/ours.bmp" -- "${im_ellipse[@]}" "$work/theirs.bmp"
ellipse_ours=$ours_best
ellipse_theirs=$theirs_best

tocurve_4096=$(best_of "$render" "$work/tocurve.mivo" "$work/ours.bmp")
printf '%-58s %7.3f s\n' "talvoric-render, POLYNOMIAL TOCURVE band 0.1, 4096x4096:" "$tocurve_4096"
tocurve_2048=$(best_of "$render" "$work/tocurve.mivo" "$work/ours.bmp" --size 2048x2048)
printf '%-58s %7.3f s\n' "talvoric-render, POLYNOMIAL TOCURVE band 0.1, 2048x2048:" "$tocurve_2048"
ten_4096=$(best_of "$render" "$work/ten.mivo" "$work/ours.bmp")
printf '%-58s %7.3f s\n' "talvoric-render, all ten types, 4096x4096:" "$ten_4096"

preview_ms=
if [ -x "$targets" ]; then
  preview_ms=$("$targets" --preview "$runs" | awk '/^preview-ms / { print $2 }')
  printf '%-58s %7.3f ms per render\n' "320x240 preview, one of each type, both polynomial modes:" \
    "$preview_ms"
else
  echo "compare_4096: $targets not built; the preview figure is left out" >&2
fi

# verdict MEASURED LIMIT UNIT: met, or by how much the limit is missed.
verdict() {
  awk -v m="$1" -v l="$2" -v u="$3" 'BEGIN {
    if (m <= l) printf "met"; else printf "missed by %.3g %s (%.1fx the limit)", m - l, u, m / l }'
}

echo
echo "| target | measured | limit | result |"
echo "|---|---|---|---|"
printf '| 4096x4096 rotated ELLIPSE vs ImageMagick | %.3f s vs %.3f s | ImageMagick'"'"'s time | %s |\n' \
  "$ellipse_ours" "$ellipse_theirs" "$(verdict "$ellipse_ours" "$ellipse_theirs" s)"
printf '| 4096x4096 POLYNOMIAL TOCURVE, band 0.1 | %.3f s | 2 s | %s |\n' \
  "$tocurve_4096" "$(verdict "$tocurve_4096" 2 s)"
quarter=$(awk -v t="$tocurve_4096" 'BEGIN { printf "%.6f", t / 4 }')
printf '| 2048x2048 POLYNOMIAL TOCURVE, band 0.1 | %.3f s | %.3f s (a quarter of 4096'"'"'s) | %s |\n' \
  "$tocurve_2048" "$quarter" "$(verdict "$tocurve_2048" "$quarter" s)"
printf '| 4096x4096, all ten types | %.3f s | 1.5 s | %s |\n' "$ten_4096" "$(verdict "$ten_4096" 1.5 s)"
if [ -n "$preview_ms" ]; then
  printf '| 320x240 preview, once prepared | %.3f ms | 4 ms | %s |\n' "$preview_ms" \
    "$(verdict "$preview_ms" 4 ms)"
fi
