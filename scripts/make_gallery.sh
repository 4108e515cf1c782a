#!/usr/bin/env bash
# Makes the README's pictures again: every project in examples/ rendered by
# talvoric-render into a PNG beside it (NAME.mivo -> NAME.png), a pair of
# enlarged crops of a fade, plain and dithered (examples/fade_plain.png,
# examples/fade_dithered.png), and a
# screenshot of the editor with examples/sky.mivo open
# (examples/screenshot.png), taken on a private Xvfb.
#
#   scripts/make_gallery.sh [BUILD_DIR]
#
# BUILD_DIR (default build/, as ./run.sh makes it) must hold run/talvoric and
# run/talvoric-render. Needs Xvfb, xdotool and ImageMagick (test.sh's set-up
# installs them).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
run_dir=$build/run
examples=$root/examples
for p in talvoric talvoric-render; do
  [ -x "$run_dir/$p" ] || { echo "make_gallery: no $run_dir/$p; build it first (./run.sh)" >&2; exit 1; }
done

# The gradients, small: 240 x 180 keeps each file at a few kilobytes.
for project in "$examples"/*.mivo; do
  "$run_dir/talvoric-render" "$project" "${project%.mivo}.png" --size 240x180
  echo "make_gallery: ${project#"$root"/} -> ${project%.mivo}.png"
done

# Bands against dither: a white-to-black fade at 4096 x 4096 (8 pixels a
# level), plain and with --dither, the same 60 x 30 crop of each (at a
# third of the radius) with its few levels stretched over the whole range
# alike, enlarged eight times pixel for pixel.
fade=$(mktemp -d "${TMPDIR:-/tmp}/talvoric-fade-XXXXXX")
printf '\xef\xbb\xbffade\r\nwhite to black\r\n4096\r\n4096\r\nPOINT,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.5\r\n' \
  >"$fade/fade.mivo"
"$run_dir/talvoric-render" "$fade/fade.mivo" "$fade/plain.png"
"$run_dir/talvoric-render" "$fade/fade.mivo" "$fade/dithered.png" --dither
for kind in plain dithered; do
  convert "$fade/$kind.png" -crop 60x30+2730+2033 +repage -level 63.5%,66.7% -scale 800% -strip \
    "$examples/fade_$kind.png"
  echo "make_gallery: a white-to-black fade, $kind -> $examples/fade_$kind.png"
done
rm -rf "$fade"

# The screenshot: the editor's window with the sky project open.
work=$(mktemp -d "${TMPDIR:-/tmp}/talvoric-gallery-XXXXXX")
xvfb_pid=
editor_pid=
# The editor holds nothing to save: its X connection is closed, which ends
# it (the library's signal handlers can hang on SIGTERM), and it is killed
# if it is still there after a few seconds.
cleanup() {
  if [ -n "$editor_pid" ] && kill -0 "$editor_pid" 2>/dev/null; then
    xdotool search --class talvoric 2>/dev/null | head -n 1 | xargs -r xdotool windowkill 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$editor_pid" 2>/dev/null || true
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "make_gallery: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

wait_title() {
  local id name
  for _ in $(seq 300); do
    id=$(xdotool search --class talvoric 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      name=$(xdotool getwindowname "$id" 2>/dev/null || true)
      # The main window's title goes on with the project's name.
      { [ "$name" = "$1" ] || [[ "$name" == "$1 - "* ]]; } && return 0
    fi
    sleep 0.1
  done
  echo "make_gallery: no window titled '$1'" >&2
  exit 1
}

(cd "$work" && exec "$run_dir/talvoric" "$examples/sky.mivo") >"$work/editor.log" 2>&1 &
editor_pid=$!
wait_title 'Please select GFX Mode:'
id=$(xdotool search --class talvoric | head -n 1)
xdotool windowfocus --sync "$id"
xdotool keydown Return sleep 0.05 keyup Return
wait_title 'Talvoric (v.beta2 (18/07/2007))'
# The editor puts its pointer at (0, 0) a moment after the title changes;
# then the pointer goes to the bottom-right corner, away from the list and
# the fields, and the frames settle.
sleep 1.5
xdotool mousemove 795 595
sleep 2
eval "$(xdotool getwindowgeometry --shell "$id")"
import -window root "$work/shot.png"
convert "$work/shot.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip "$examples/screenshot.png"
echo "make_gallery: the editor -> $examples/screenshot.png"
