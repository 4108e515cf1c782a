#!/usr/bin/env bash
# End-to-end scenarios: the built editor on a private Xvfb, driven with
# xdotool, looked at with ImageMagick.
#
#   e2e.sh SCENARIO RUN_DIR SEND_CLOSE
#
# RUN_DIR is the build's run folder (editor, data file, language file); each
# scenario works on its own copy so it can remove or damage files. SEND_CLOSE
# is the helper that presses the window's close button. Every wait has a
# deadline, so a hanging editor fails the scenario instead of blocking, and
# everything started here is stopped by its process id on the way out.
set -uo pipefail

scenario=$1
run_src=$2
send_close=$3

main_title='Talvoric (v.beta2 (18/07/2007))'
selector_title='Please select GFX Mode:'

work=$(mktemp -d "${TMPDIR:-/tmp}/talvoric-e2e-XXXXXX")
# Recovery copies of this scenario's editors stay in its own folder: none
# reaches the user's, and none left by another scenario is offered here.
export XDG_STATE_HOME="$work/state"
xvfb_pid=
editor_pid=
editor_rc=

stop_pid() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
}

cleanup() {
  stop_pid "$editor_pid"
  stop_pid "$xvfb_pid"
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT HUP

fail() {
  echo "FAIL [$scenario]: $*" >&2
  if [ -s "$work/editor.log" ]; then
    echo "--- editor output ---" >&2
    cat "$work/editor.log" >&2
  fi
  if [ -n "${TALVORIC_E2E_KEEP:-}" ] && [ -f "$work/shot.png" ]; then
    cp "$work/shot.png" "$TALVORIC_E2E_KEEP" && echo "screenshot kept in $TALVORIC_E2E_KEEP" >&2
  fi
  exit 1
}

# A private X server on the first free display from 90 up (away from the
# low numbers people use by hand). Xvfb reports the number on a descriptor
# once it accepts connections; when another server wins the number first,
# this one exits and the next number is tried.
start_xvfb() {
  local n
  for n in $(seq 90 400); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    : >"$work/display"
    Xvfb ":$n" -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp \
      3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
      if [ -s "$work/display" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    stop_pid "$xvfb_pid"
    xvfb_pid=
  done
  fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}

start_editor() {
  (cd "$work/run" && exec ./talvoric) >"$work/editor.log" 2>&1 &
  editor_pid=$!
}

# The editor's window id (the library's top-level window keeps its id across
# mode changes).
window_id() {
  timeout 5 xdotool search --class allegro 2>/dev/null | head -n 1
}

# Waits until the editor's window carries the given title, or the given
# title followed by " - " and more: while the editor runs, its title is the
# program's own followed by the document's name and state, so waiting for
# "$main_title" waits for the main dialog whatever its document.
wait_title() {
  local want=$1 id name
  for _ in $(seq 300); do
    id=$(window_id)
    if [ -n "$id" ]; then
      name=$(timeout 5 xdotool getwindowname "$id" 2>/dev/null)
      if [ "$name" = "$want" ] || [[ "$name" == "$want - "* ]]; then
        # The editor puts its pointer at (0, 0) a moment after it sets its
        # title; a click sent before that would land elsewhere.
        [ "$want" = "$main_title" ] && sleep 1.5
        return 0
      fi
    fi
    if ! kill -0 "$editor_pid" 2>/dev/null; then
      wait "$editor_pid"
      fail "editor ended with status $? while waiting for '$want'"
    fi
    sleep 0.1
  done
  fail "no window titled '$want' (last title: '${name:-none}')"
}

# Xvfb has no window manager and focus follows the pointer: focus first.
press() {
  local id
  id=$(window_id)
  [ -n "$id" ] || fail "no window to type into"
  timeout 10 xdotool windowfocus --sync "$id" || fail "cannot focus the window"
  # Held for a moment, as a person presses a key: a busy machine may not
  # look at the keyboard between an instant press and its release.
  timeout 10 xdotool keydown "$1" sleep 0.05 keyup "$1" || fail "cannot press $1"
}

# A click at window coordinates, pressed and released slowly enough for the
# library to see it.
click() {
  timeout 10 xdotool mousemove --sync $(($1 + X)) $(($2 + Y)) || fail "cannot move to ($1,$2)"
  sleep 0.3
  timeout 10 xdotool mousedown 1 sleep 0.05 mouseup 1 || fail "cannot click at ($1,$2)"
  sleep 0.3
}

wait_exit() {
  for _ in $(seq 300); do
    if ! kill -0 "$editor_pid" 2>/dev/null; then
      wait "$editor_pid"
      editor_rc=$?
      editor_pid=
      return 0
    fi
    sleep 0.1
  done
  fail "editor did not end"
}

expect_exit() {
  wait_exit
  [ "$editor_rc" = "$1" ] || fail "exit status $editor_rc, expected $1"
  if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error' "$work/editor.log"; then
    fail "sanitizer report"
  fi
}

# Window geometry as X, Y, WIDTH, HEIGHT.
geometry() {
  local id
  id=$(window_id)
  eval "$(timeout 5 xdotool getwindowgeometry --shell "$id")"
}

# Screenshot of the whole display; waits a little for drawing to settle.
shot() {
  sleep 0.5
  timeout 20 import -window root "$work/shot.png" || fail "no screenshot"
}

# "r,g,b" of one pixel of the last screenshot, in window coordinates.
pixel() {
  convert "$work/shot.png" -format \
    "%[fx:round(255*p{$(($1 + X)),$(($2 + Y))}.r)],%[fx:round(255*p{$(($1 + X)),$(($2 + Y))}.g)],%[fx:round(255*p{$(($1 + X)),$(($2 + Y))}.b)]" info:
}

expect_pixel() {
  local got
  got=$(pixel "$1" "$2")
  [ "$got" = "$3" ] || fail "pixel ($1,$2) is $got, expected $3"
}

# True when the w x h area at (x, y) of the window holds a black pixel.
expect_black_in() {
  local darkest
  darkest=$(convert "$work/shot.png" -crop "${3}x${4}+$(($1 + X))+$(($2 + Y))" +repage \
    -colorspace gray -format '%[fx:minima]' info:)
  [ "$darkest" = 0 ] || fail "no black in the ${3}x${4} area at ($1,$2)"
}

# How many pixels of the window have the colour "r,g,b" (or one very close:
# an 8-bit mode shows the nearest colour of its palette).
count_colour() {
  convert "$work/shot.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -fuzz 8% \
    -fill black +opaque "rgb($1)" -fill white -opaque "rgb($1)" \
    -format '%[fx:round(mean*w*h)]' info:
}

# The start-up boxes: an alert titled "Error!" in the error colours (red on
# pale yellow), closed with Return; then the editor ends with the code.
expect_error_box() {
  wait_title 'Error!'
  geometry
  shot
  local yellow red
  yellow=$(count_colour 255,255,200)
  red=$(count_colour 255,0,0)
  [ "$yellow" -gt 1000 ] || fail "no alert background in the error colours ($yellow pixels)"
  [ "$red" -gt 20 ] || fail "no red alert text ($red pixels)"
  press Return
  expect_exit "$1"
}

# More scenarios live in scenarios_*.sh beside this script, each a function
# named scenario_NAME using the helpers above.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for f in "$here"/scenarios_*.sh; do
  [ -e "$f" ] && . "$f"
done

start_xvfb
cp -r "$run_src" "$work/run" || fail "cannot copy the run folder"

case "$scenario" in
  normal_start)
    # The main dialog with the empty 320 x 240 document: white, black frame,
    # both diagonals, shown in the canvas (object 51 at x 368, y 269 after
    # the start-up shift) 60 px right and 40 px down; the close button ends
    # the editor with 0.
    start_editor
    wait_title "$selector_title"
    press Return
    wait_title "$main_title"
    geometry
    [ "${WIDTH}x${HEIGHT}" = 800x600 ] || fail "window is ${WIDTH}x${HEIGHT}"
    shot
    for p in "428 309" "747 309" "428 548" "747 548" "588 309" "588 548" "428 429" "747 429"; do
      expect_pixel $p 0,0,0
    done
    # Both diagonals: near the left edge and where they cross.
    expect_black_in 432 310 1 5
    expect_black_in 432 543 1 5
    expect_black_in 586 427 4 4
    for p in "588 329" "468 429" "708 429" "588 529"; do
      expect_pixel $p 255,255,255
    done
    timeout 10 "$send_close" "$(window_id)" || fail "cannot send the close request"
    expect_exit 0
    ;;
  mode_not_settable)
    # DGA needs an X extension that Xvfb lacks: setting that mode fails and
    # the box appears in the 8-bit 320 x 200 fallback mode.
    start_editor
    wait_title "$selector_title"
    geometry
    click 60 95    # the driver list's last entry, "DGA 2.0"
    click 248 132  # OK
    wait_title 'Error!'
    geometry
    [ "${WIDTH}x${HEIGHT}" = 320x200 ] || fail "the box's mode is ${WIDTH}x${HEIGHT}"
    expect_error_box 252
    ;;
  selector_cancel)
    start_editor
    wait_title "$selector_title"
    press Escape
    expect_exit 251
    ;;
  data_file_missing)
    rm "$work/run/mivodata.dat"
    start_editor
    wait_title "$selector_title"
    press Return
    expect_error_box 248
    ;;
  data_file_damaged)
    # Cut short in the middle of a picture: the library's loader would crash.
    head -c 5000 "$run_src/mivodata.dat" >"$work/run/mivodata.dat"
    start_editor
    wait_title "$selector_title"
    press Return
    expect_error_box 248
    ;;
  language_missing)
    rm "$work/run/default.sarnix_lang"
    start_editor
    wait_title "$selector_title"
    press Return
    expect_error_box 249
    ;;
  language_wrong_version)
    sed -i '3s/^beta2$/beta1/' "$work/run/default.sarnix_lang"
    grep -qx beta1 "$work/run/default.sarnix_lang" || fail "could not change the version line"
    start_editor
    wait_title "$selector_title"
    press Return
    expect_error_box 249
    ;;
  *)
    if declare -F "scenario_$scenario" >/dev/null; then
      "scenario_$scenario"
    else
      fail "unknown scenario"
    fi
    ;;
esac
echo "PASS [$scenario]"
