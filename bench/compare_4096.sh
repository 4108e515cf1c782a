#!/usr/bin/env bash
# The render-speed targets side by side, in one run, as whole processes that
# write picture files: talvoric-render against the fastest image library at
# hand (libvips, through bench/vips_radial.c) and ImageMagick's convert where
# they draw the same kind of picture, and against itself:
#   - one POINT at 4096x4096 to BMP against libvips's pipeline for the same
#     radial gradient to PPM (target: at most 0.8 of its time, peak memory at
#     most 16 MiB), and against ImageMagick's radial gradient, BMP and PNG
#   - a rotated ELLIPSE against ImageMagick's rotated elliptical radial
#     gradient, 4096x4096, BMP (target: no slower)
#   - POLYNOMIAL bands in TOCURVE mode at 4096x4096, each against one POINT
#     (target: at most 3 times its time), BMP: a set of bands of degree 0 to
#     7, turned and not, centres on the canvas's middle, off it and beyond
#     it, bands from 0.05 to 2 of the canvas wide, fades linear, square,
#     a square root and a power of 50 (the table shows the worst of them, and how many are
#     within the limit)
#   - one attractor of each of the ten types in one document, 4096x4096, BMP
#     (target: under 1.0 s)
#   - the 320x240 preview with one attractor of each type and both
#     polynomial modes, time per render once prepared (target: under 4 ms),
#     from render_targets
# Two commands compared run in turn, RUNS pairs of them, so that both see
# the same machine load; each figure is the median of its runs and each
# ratio the median of the ratios pair by pair. Peak memory where GNU time is
# installed (/usr/bin/time). Ends with a table of the targets, met or missed.
#   bench/compare_4096.sh [BUILD_DIR] [RUNS]      (default: build, 5)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
render="$build/run/talvoric-render"
targets="$build/bench/render_targets"
vips_radial="$build/bench/vips_radial"
if [ ! -x "$render" ]; then
  echo "compare_4096: $render not found; build first (cmake -S . -B build -DCMAKE_BUILD_TYPE=Release)" >&2
  exit 1
fi
command -v convert >/dev/null || { echo "compare_4096: ImageMagick's convert is missing" >&2; exit 1; }
if [ ! -x "$vips_radial" ]; then
  echo "compare_4096: $vips_radial not built (libvips-dev missing?); the libvips figures are left out" >&2
  vips_radial=
fi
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
# The TOCURVE bands timed against one POINT: name, band (a fraction of the
# canvas height), line. The first is the band of the earlier rounds.
tocurve_bands=(
  "square 0.1 $tocurve"
  'square-turned 0.1 POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.5,0.5,0.125,30,0.1,TOCURVE,2,1,0,0'
  'square-off-centre 0.1 POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.4,0.37,0.125,0,0.1,TOCURVE,2,1,0,0'
  'degree5-77deg 0.1 POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.43,0.61,0.2,77,0.1,TOCURVE,5,0.3,0,-1,0.2,1,0.1'
  'degree7-123deg 0.05 POLYNOMIAL,ATTRACT,90,200,255,1.0,1.0,0.62,0.28,0.15,123,0.05,TOCURVE,7,0.02,0,-0.2,0,0.8,0.1,-1,0.3'
  'line-45deg 0.1 POLYNOMIAL,ATTRACT,255,255,255,1.0,1.0,0.4,0.37,0.125,45,0.1,TOCURVE,1,0.3,0.1'
  'degree4-outside 0.2 POLYNOMIAL,ATTRACT,255,120,40,0.9,1.0,1.2,-0.1,0.25,200,0.2,TOCURVE,4,0.1,0.3,-0.5,0.2,-2'
  'constant-90deg 0.15 POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.33,0.5,0.125,90,0.15,TOCURVE,0,0.5'
  'degree6-10deg 0.1 POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.5,0.5,0.1,10,0.1,TOCURVE,6,0.01,0,-0.15,0,0.6,0,-0.5'
  'degree3-band0.15 0.15 POLYNOMIAL,ATTRACT,200,255,90,0.8,1.0,0.3,0.6,0.2,-41,0.15,TOCURVE,3,0.5,-0.2,-1,0.1'
  'degree3-band0.3 0.3 POLYNOMIAL,ATTRACT,200,255,90,0.8,1.0,0.3,0.6,0.2,-41,0.3,TOCURVE,3,0.5,-0.2,-1,0.1'
  'degree3-wide 0.45 POLYNOMIAL,ATTRACT,200,255,90,0.8,1.0,0.3,0.6,0.2,-41,0.45,TOCURVE,3,0.5,-0.2,-1,0.1'
  'degree3-band1.0 1.0 POLYNOMIAL,ATTRACT,200,255,90,0.8,1.0,0.3,0.6,0.2,-41,1.0,TOCURVE,3,0.5,-0.2,-1,0.1'
  'degree3-band2.0 2.0 POLYNOMIAL,ATTRACT,200,255,90,0.8,1.0,0.3,0.6,0.2,-41,2.0,TOCURVE,3,0.5,-0.2,-1,0.1'
  'degree5-60deg-band1.0 1.0 POLYNOMIAL,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.2,60,1.0,TOCURVE,5,0.3,0,-1,0.2,1,0.1'
  'degree5-77deg-square-fade 0.1 POLYNOMIAL,ATTRACT,255,255,0,1.0,2.0,0.43,0.61,0.2,77,0.1,TOCURVE,5,0.3,0,-1,0.2,1,0.1'
  'square-turned-root-fade 0.1 POLYNOMIAL,ATTRACT,255,255,0,1.0,0.5,0.5,0.5,0.125,30,0.1,TOCURVE,2,1,0,0'
  'square-turned-steep-fade 0.1 POLYNOMIAL,ATTRACT,255,255,0,1.0,50,0.5,0.5,0.125,30,0.1,TOCURVE,2,1,0,0'
)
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
for band in "${tocurve_bands[@]}"; do
  read -r band_name _ band_line <<<"$band"
  project "tocurve-$band_name" 4096 "$band_line"
done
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

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Median time of RUNS runs of the command given.
median_of() {
  local times=()
  for _ in $(seq "$runs"); do times+=("$(seconds "$@")"); done
  median "${times[@]}"
}

# pairs LABEL THEIR_LABEL OURS_CMD... -- THEIRS_CMD...: RUNS pairs of runs in
# turn; prints both medians, peaks and the median ratio; leaves the medians
# in ours_median and theirs_median, the ratio in pair_ratio and our peak in
# ours_peak.
pairs() {
  local label=$1 their_label=$2
  shift 2
  local ours_cmd=() theirs_cmd=()
  while [ "$1" != "--" ]; do ours_cmd+=("$1"); shift; done
  shift
  theirs_cmd=("$@")
  local ours=() theirs=() ratios=()
  for _ in $(seq "$runs"); do
    local a b
    a=$(seconds "${ours_cmd[@]}")
    b=$(seconds "${theirs_cmd[@]}")
    ours+=("$a")
    theirs+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.6f\n", a / b }')")
  done
  ours_median=$(median "${ours[@]}")
  theirs_median=$(median "${theirs[@]}")
  pair_ratio=$(median "${ratios[@]}")
  ours_peak=$(peak_mib "${ours_cmd[@]}")
  printf '%-62s %7.3f s, peak %s MiB (runs: %s)\n' "$label:" "$ours_median" "$ours_peak" "${ours[*]}"
  printf '%-62s %7.3f s, peak %s MiB (runs: %s)\n' "$their_label:" "$theirs_median" \
    "$(peak_mib "${theirs_cmd[@]}")" "${theirs[*]}"
  printf '%-62s %7.3f (pairs: %s)\n' "median ratio of the pairs:" "$pair_ratio" "${ratios[*]}"
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo '?')"
echo "medians of $runs runs each, compared commands in turn"

vips_ratio=
point_peak=
if [ -n "$vips_radial" ]; then
  pairs "talvoric-render, one POINT, 4096x4096 -> BMP" "libvips pipeline, same gradient -> PPM" \
    "$render" "$work/point.mivo" "$work/ours.bmp" -- "$vips_radial" 4096 "$work/theirs.ppm"
  vips_ratio=$pair_ratio
  vips_ours=$ours_median
  vips_theirs=$theirs_median
  point_peak=$ours_peak
  rm -f "$work/theirs.ppm"
fi
for ext in bmp png; do
  pairs "talvoric-render, one POINT, 4096x4096 -> ${ext^^}" \
    "ImageMagick radial-gradient -> ${ext^^}" \
    "$render" "$work/point.mivo" "$work/ours.$ext" -- "${im_point[@]}" "$work/theirs.$ext"
  [ -n "$point_peak" ] || point_peak=$ours_peak
done

pairs "talvoric-render, rotated ELLIPSE, 4096x4096 -> BMP" \
  "ImageMagick rotated elliptical radial-gradient -> BMP" \
  "$render" "$work/ellipse.mivo" "$work/ours.bmp" -- "${im_ellipse[@]}" "$work/theirs.bmp"
ellipse_ours=$ours_median
ellipse_theirs=$theirs_median

# Each band against one POINT; the worst ratio, and how many are within
# the limit.
tocurve_ratio=0
tocurve_within=0
tocurve_summary=()
for band in "${tocurve_bands[@]}"; do
  read -r band_name band_width _ <<<"$band"
  pairs "talvoric-render, TOCURVE $band_name (band $band_width), 4096x4096 -> BMP" \
    "talvoric-render, one POINT, 4096x4096 -> BMP" \
    "$render" "$work/tocurve-$band_name.mivo" "$work/ours.bmp" -- \
    "$render" "$work/point.mivo" "$work/theirs.bmp"
  tocurve_summary+=("$band_name $pair_ratio")
  if awk -v r="$pair_ratio" -v w="$tocurve_ratio" 'BEGIN { exit !(r > w) }'; then
    tocurve_ratio=$pair_ratio
    tocurve_ours=$ours_median
    tocurve_point=$theirs_median
    tocurve_worst=$band_name
  fi
  if awk -v r="$pair_ratio" 'BEGIN { exit !(r <= 3) }'; then
    tocurve_within=$((tocurve_within + 1))
  fi
done
echo "TOCURVE bands against one POINT, median ratios: ${tocurve_summary[*]}"

ten_4096=$(median_of "$render" "$work/ten.mivo" "$work/ours.bmp")
printf '%-62s %7.3f s, peak %s MiB\n' "talvoric-render, all ten types, 4096x4096 -> BMP:" "$ten_4096" \
  "$(peak_mib "$render" "$work/ten.mivo" "$work/ours.bmp")"

preview_ms=
if [ -x "$targets" ]; then
  preview_ms=$("$targets" --preview "$runs" | awk '/^preview-ms / { print $2 }')
  printf '%-62s %7.3f ms per render\n' "320x240 preview, one of each type, both polynomial modes:" \
    "$preview_ms"
else
  echo "compare_4096: $targets not built; the preview figure is left out" >&2
fi

# verdict MEASURED LIMIT UNIT: met, or by how much the limit is missed.
verdict() {
  awk -v m="$1" -v l="$2" -v u="$3" 'BEGIN {
    if (m <= l) printf "met"; else printf "missed by %.3g %s (%.2fx the limit)", m - l, u, m / l }'
}

echo
echo "| target | measured | limit | result |"
echo "|---|---|---|---|"
if [ -n "$vips_ratio" ]; then
  printf '| 4096x4096 one POINT to BMP vs libvips | %.3f s vs %.3f s, ratio %.2f | ratio 0.8 | %s |\n' \
    "$vips_ours" "$vips_theirs" "$vips_ratio" "$(verdict "$vips_ratio" 0.8 '')"
fi
if [ -n "$point_peak" ] && [ "$point_peak" != "?" ]; then
  printf '| 4096x4096 one POINT to BMP, peak memory | %s MiB | 16 MiB | %s |\n' "$point_peak" \
    "$(verdict "$point_peak" 16 MiB)"
fi
printf '| 4096x4096 rotated ELLIPSE vs ImageMagick | %.3f s vs %.3f s | ImageMagick'"'"'s time | %s |\n' \
  "$ellipse_ours" "$ellipse_theirs" "$(verdict "$ellipse_ours" "$ellipse_theirs" s)"
printf '| 4096x4096 POLYNOMIAL TOCURVE vs one POINT, worst of %d bands (%s) | %.3f s vs %.3f s, ratio %.2f | ratio 3 | %s |\n' \
  "${#tocurve_bands[@]}" "$tocurve_worst" "$tocurve_ours" "$tocurve_point" "$tocurve_ratio" \
  "$(verdict "$tocurve_ratio" 3 '')"
printf '| the same, bands within the limit | %d of %d | all | %s |\n' "$tocurve_within" \
  "${#tocurve_bands[@]}" "$([ "$tocurve_within" = "${#tocurve_bands[@]}" ] && echo met || echo missed)"
printf '| 4096x4096, all ten types | %.3f s | 1.0 s | %s |\n' "$ten_4096" "$(verdict "$ten_4096" 1.0 s)"
if [ -n "$preview_ms" ]; then
  printf '| 320x240 preview, once prepared | %.3f ms | 4 ms | %s |\n' "$preview_ms" \
    "$(verdict "$preview_ms" 4 ms)"
fi
