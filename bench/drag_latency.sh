#!/usr/bin/env bash
# The time from a pointer step to the frame that shows it while a POINT is
# dragged with the left button in the running editor: for a 320x240
# document and for a 4096x4096 one, each holding ten attractors, one of
# every type (the dragged POINT and nine dim ones, the polynomial in TOCURVE
# mode). The editor and its X server (a private Xvfb) run on two cores,
# CORES (default 0,1); the pointer is moved and the screen looked at from
# another, LOOKER (default 2), by build/bench/drag_latency (see there).
# Before the first drag it also tells what the idle editor (the small
# document open, the pointer resting over the panel) and its X server cost
# over IDLE_SECONDS (default 30; 0 leaves it out), in per cent of a core,
# from the run times the kernel counts for every thread of each.
#   bench/drag_latency.sh [BUILD_DIR] [STEPS]     (default: build, 200)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
steps=${2:-200}
cores=${CORES:-0,1}
looker=${LOOKER:-2}
idle_seconds=${IDLE_SECONDS:-30}
driver="$build/bench/drag_latency"
editor="$build/run/talvoric"
for f in "$driver" "$editor"; do
  [ -x "$f" ] || { echo "drag_latency: $f not found; build first" >&2; exit 1; }
done
for c in Xvfb xdotool taskset; do
  command -v "$c" >/dev/null || { echo "drag_latency: $c is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/talvoric-drag-XXXXXX")
xvfb_pid=
editor_pid=
stop() {
  local pid=$1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
}
cleanup() {
  stop "$editor_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$build/run" "$work/run"
export XDG_STATE_HOME="$work/state"

# A free display number: no socket and no lock.
display=
for n in $(seq 140 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "drag_latency: no free display" >&2; exit 1; }
taskset -c "$cores" Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# The picture's top-left pixel on the screen: the window at (0, 0) without
# a window manager, the preview control at (368, 269), the start offsets.
x0=428
y0=309
# The POINT is dragged between picture pixels A and B, in view at the start
# offsets whatever the document's size; its core (radius 40 pixels, strength
# 4) is pure white, and the nine others together stay darker than white.
ax=100 ay=100 bx=220 by=160

document() {  # NAME W H
  local w=$2 h=$3
  {
    printf '%s\r\n%s\r\n%d\r\n%d\r\n' "$1" "drag bench" "$w" "$h"
    printf 'POINT,ATTRACT,255,255,255,4.0,1.0,%s,%s,%s\r\n' \
      "$(echo "scale=10; $ax / $w" | bc)" "$(echo "scale=10; $ay / $h" | bc)" \
      "$(echo "scale=10; 40 / $w" | bc)"
    printf '%s\r\n' \
      "GLOBAL,ATTRACT,255,128,0,0.1" \
      "POINTE,ATTRACT,255,255,255,0.1,1.0,0.5,0.5,0.8,0.4,30" \
      "HBAR,ATTRACT,0,255,0,0.1,1.0,0.5,0.2" \
      "VBAR,ATTRACT,0,0,255,0.1,2.0,0.5,0.2" \
      "BAR,ATTRACT,255,0,0,0.1,1.0,0.5,0.5,30,0.2" \
      "POLYNOMIAL,ATTRACT,255,255,0,0.1,1.0,0.5,0.5,0.125,0,0.1,TOCURVE,2,1,0,0" \
      "CIRCLE,ATTRACT,0,255,255,0.1,1.0,0.5,0.5,0.3,0.1" \
      "CIRCLEF,ATTRACT,255,0,255,0.1,1.0,0.5,0.5,0.2,0.1" \
      "ELLIPSE,ATTRACT,255,255,255,0.1,1.0,0.5,0.5,0.6,0.4,30,0.1"
  } >"$work/run/$1.mivo"
}

# Nanoseconds process PID has run, over all its threads.
run_ns() {
  local total=0 ns _ t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$t" || continue
    total=$((total + ns))
  done
  echo "$total"
}

idle() {
  xdotool mousemove 200 500
  sleep 5
  local e0 x0_ns t0 e1 x1_ns t1
  e0=$(run_ns "$editor_pid") x0_ns=$(run_ns "$xvfb_pid") t0=$(date +%s%N)
  sleep "$idle_seconds"
  e1=$(run_ns "$editor_pid") x1_ns=$(run_ns "$xvfb_pid") t1=$(date +%s%N)
  echo "idle over ${idle_seconds} s: editor $(echo "scale=3; ($e1 - $e0) * 100 / ($t1 - $t0)" | bc)% of a core," \
    "X server $(echo "scale=3; ($x1_ns - $x0_ns) * 100 / ($t1 - $t0)" | bc)%"
}

measure() {  # NAME W H
  document "$1" "$2" "$3"
  (cd "$work/run" && exec taskset -c "$cores" ./talvoric "$1.mivo") >"$work/editor.log" 2>&1 &
  editor_pid=$!
  local id=
  for _ in $(seq 100); do
    id=$(xdotool search --name 'Please select GFX Mode' 2>/dev/null | head -1) && [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "drag_latency: no mode selector" >&2; exit 1; }
  xdotool windowfocus --sync "$id" keydown Return sleep 0.05 keyup Return
  for _ in $(seq 300); do
    xdotool search --name "Talvoric .* - $1.mivo" >/dev/null 2>&1 && break
    sleep 0.1
  done
  # The whole picture is rendered once after the open.
  sleep 3
  if [ "$1" = small ] && [ "$idle_seconds" -gt 0 ]; then idle; fi
  xdotool mousemove $((x0 + ax)) $((y0 + ay)) sleep 0.3 mousedown 1 sleep 0.3
  printf '%-10s ' "${2}x$3"
  taskset -c "$looker" "$driver" "$x0" "$y0" "$ax" "$ay" "$bx" "$by" "$steps"
  xdotool mouseup 1
  stop "$editor_pid"
  editor_pid=
}

echo "drag: pointer step to the frame that shows it, $steps steps, editor and X server on cores $cores"
measure small 320 240
measure large 4096 4096
