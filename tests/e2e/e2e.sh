#!/usr/bin/env bash
# End-to-end scenarios: the built editor on a private Xvfb, driven with
# xdotool, looked at with ImageMagick.
#
#   e2e.sh SCENARIO RUN_DIR SEND_CLOSE
#
# RUN_DIR is the build's run folder (editor, data file, language file); each
# scenario works on its own copy so it can remove or damage files. SEND_CLOSE
# is the helper that presses the window's close button; screen_probe, which
# reads the screen, is built beside it and runs for the whole scenario. Every wait has a deadline, so a
# hanging editor fails the scenario instead of blocking, and everything
# started here is stopped by its process id on the way out. Scenarios wait
# for what they expect to see (the screen to change and settle, a colour, a
# file) rather than for fixed times, so several run side by side, each on
# its own X server, on a busy machine.
set -uo pipefail

scenario=$1
run_src=$2
send_close=$3
probe=$(dirname "$send_close")/screen_probe

main_title='Talvoric (v.beta2 (18/07/2007))'
selector_title='Please select GFX Mode:'

work=$(mktemp -d "${TMPDIR:-/tmp}/talvoric-e2e-XXXXXX")
# Recovery copies of this scenario's editors stay in its own folder: none
# reaches the user's, and none left by another scenario is offered here.
export XDG_STATE_HOME="$work/state"
xvfb_pid=
xvfb_server=
xvfb_display=
probe_pid=
probe_out=
editor_pid=
editor_rc=
main_seen=
known_window=
screen_before=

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
  stop_pid "$probe_pid"
  stop_pid "$xvfb_pid"
  wait 2>/dev/null
  # Also when a scenario killed the server itself.
  forget_display "$xvfb_display" "$xvfb_server"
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
  if [ -s "$work/probe.log" ]; then
    echo "--- screen probe output ---" >&2
    cat "$work/probe.log" >&2
  fi
  if [ -n "${TALVORIC_E2E_KEEP:-}" ] && [ -f "$work/shot.png" ]; then
    cp "$work/shot.png" "$TALVORIC_E2E_KEEP" && echo "screenshot kept in $TALVORIC_E2E_KEEP" >&2
  fi
  exit 1
}

# Display N is held, or about to be: a server listens on its socket (the
# system lists listening sockets by name in /proc/net/unix, the abstract
# ones with an @), or its lock names a process that runs (a server that is
# starting locks first). A socket nobody listens on and the lock of a
# process that has gone are what a killed server leaves: they hold nothing,
# and Xvfb takes such a number over.
display_in_use() {
  local n=$1 owner
  grep -qE " @?/tmp/\.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && return 0
  [ -e "/tmp/.X$n-lock" ] || return 1
  owner=$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)
  [[ $owner =~ ^[0-9]+$ ]] || return 0
  [ -d "/proc/$owner" ]
}

# After the server of display N, process SERVER, has ended: removes the
# socket it left (unless a server listens there again) and its lock, so that
# a server killed with SIGKILL does not take its number with it.
forget_display() {
  local n=$1 server=$2
  [ -n "$n" ] || return 0
  grep -qE " @?/tmp/\.X11-unix/X$n\$" /proc/net/unix 2>/dev/null || rm -f "/tmp/.X11-unix/X$n"
  [ -n "$server" ] && [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$server" ] &&
    rm -f "/tmp/.X$n-lock"
  return 0
}

# Ends the scenario as skipped (77, which ctest counts as such), not passed:
# it could not run at all.
skip() {
  echo "SKIP [$scenario]: $*" >&2
  exit 77
}

# A private X server on a free display from 90 up (away from the low numbers
# people use by hand). The server decides who gets a number: when another
# server, started at the same moment, wins it first, this one exits at once
# and the next number is tried. Scenarios started together begin their
# search at different numbers (by process id), so they seldom meet. Xvfb
# reports the number on a descriptor once it accepts connections. Without
# a server the scenario cannot run: it is skipped.
start_xvfb() {
  local first=$((90 + $$ % 200)) i n
  command -v Xvfb >/dev/null || skip "no Xvfb could be started: Xvfb is not on the PATH"
  for i in $(seq 0 310); do
    n=$((90 + (first - 90 + i) % 311))
    display_in_use "$n" && continue
    : >"$work/display"
    Xvfb ":$n" -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp \
      3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 300); do
      if [ -s "$work/display" ]; then
        xvfb_server=$xvfb_pid
        xvfb_display=$n
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    stop_pid "$xvfb_pid"
    xvfb_pid=
  done
  skip "no Xvfb could be started: $(cat "$work/xvfb.log")"
}

# One screen probe on the scenario's X server answers every look at the
# screen, the pointer and the window (screen_probe serve): a process of its
# own per look costs the server and the system more than the look does.
# probe COMMAND... leaves the answer in probe_out and returns its status.
start_probe() {
  coproc PROBE { exec "$probe" serve 2>>"$work/probe.log"; }
  probe_pid=$PROBE_PID
}
probe() {
  local reply out=${PROBE[1]:-} in=${PROBE[0]:-}
  [ -n "$out" ] && [ -n "$in" ] || fail "the screen probe has ended: $(cat "$work/probe.log")"
  { printf '%s\n' "$*" >&"$out"; } 2>/dev/null || fail "the screen probe has ended"
  IFS= read -r -t 60 reply <&"$in" || fail "the screen probe does not answer"
  probe_out=
  if [[ $reply == *" "* ]]; then
    probe_out=${reply#* }
    reply=${reply%% *}
  fi
  return "$reply"
}

start_editor() {
  (cd "$work/run" && exec ./talvoric) >"$work/editor.log" 2>&1 &
  editor_pid=$!
  main_seen=
  known_window=
}

# Waits until nothing on the screen has changed for QUIET milliseconds
# (default 300): the editor has drawn what the last input asked for.
settle() {
  probe settle "${1:-300}" 10000 || fail "the screen does not settle"
}

# screen_mark remembers the screen before an input that must change it;
# wait_change then waits until the screen differs from that and settles
# (within TIMEOUT seconds, default 10).
screen_mark() {
  probe hash || fail "cannot read the screen"
  screen_before=$probe_out
}
wait_change() {
  probe settle 300 $((${1:-10} * 1000)) "$screen_before" || fail "the screen did not change"
}

# "r,g,b" of one pixel of the screen as it is now, in window coordinates.
live_pixel() {
  probe pixel $(($1 + X)) $(($2 + Y)) || return
  echo "$probe_out"
}

# Where the pointer is on the screen, as ptr_X and ptr_Y.
pointer_location() {
  ptr_X=
  ptr_Y=
  probe pointer || return 0
  ptr_X=${probe_out% *}
  ptr_Y=${probe_out#* }
}

# Moves the pointer to window coordinates without clicking and waits until
# the editor has drawn its pointer there (where none is drawn, a moment
# passes); moves it again when the library put it elsewhere meanwhile. (No
# --sync: xdotool would wait for a motion that never comes when the pointer
# is there already.)
point_at() {
  local to_x=$(($1 + X)) to_y=$(($2 + Y)) ptr_X ptr_Y
  for _ in 1 2 3; do
    pointer_location
    if [ "$ptr_X" = "$to_x" ] && [ "$ptr_Y" = "$to_y" ]; then
      settle
      return 0
    fi
    screen_mark
    timeout 10 xdotool mousemove "$to_x" "$to_y" || fail "cannot move to ($1,$2)"
    probe settle 200 2000 "$screen_before"
    pointer_location
    [ "$ptr_X" = "$to_x" ] && [ "$ptr_Y" = "$to_y" ] && return 0
  done
  fail "the pointer does not stay at ($1,$2)"
}

# The library's file selector covers the 800 x 600 window: white from its
# frame at x 20 to the right, its list framed in black from x 58.
file_selector_shown() {
  [ "$(live_pixel 770 300)" = 255,255,255 ] && [ "$(live_pixel 58 300)" = 0,0,0 ]
}

# Waits until the file selector is shown, or (with "gone") until it has gone.
wait_file_selector() {
  for _ in $(seq 100); do
    if [ "${1:-}" = gone ]; then
      file_selector_shown || { settle; return 0; }
    else
      file_selector_shown && { settle; return 0; }
    fi
    kill -0 "$editor_pid" 2>/dev/null || fail "the editor ended"
    sleep 0.1
  done
  fail "the file selector is ${1:-not shown}"
}

# The graphics-mode selector is drawn by the time its title appears; the
# library may still put the pointer in its middle a moment later (only while
# the pointer is inside the window): point_at moves it again then.
wait_selector_ready() {
  settle
}

# Waits until the pointer stands at the window's top-left corner, where the
# editor puts it when its main dialog starts, and the dialog's menu bar
# (white, its black frame 24 pixels down) has been drawn.
wait_main_dialog_ready() {
  local id=$1 win_X= win_Y= ptr_X= ptr_Y=
  eval "$(timeout 5 xdotool getwindowgeometry --shell "$id" | sed -n 's/^\([XY]\)=/win_\1=/p')"
  for _ in $(seq 200); do
    pointer_location
    if [ "$ptr_X" = "$win_X" ] && [ "$ptr_Y" = "$win_Y" ] &&
       probe pixel $((win_X + 300)) $((win_Y + 24)) && [ "$probe_out" = 0,0,0 ] &&
       probe pixel $((win_X + 300)) $((win_Y + 12)) && [ "$probe_out" = 255,255,255 ]; then
      settle
      return 0
    fi
    kill -0 "$editor_pid" 2>/dev/null || return 0
    sleep 0.05
  done
  fail "the main dialog did not start (pointer at $ptr_X,$ptr_Y)"
}

# The editor's window id (the library's top-level window keeps its id across
# mode changes, so it is looked up once per start).
window_id() {
  find_window
  echo "$window"
}
# The same in window, without a process of its own.
find_window() {
  window=$known_window
  if [ -z "$window" ] && probe window allegro; then window=$probe_out; fi
}

# Waits until the editor's window carries the given title, or the given
# title followed by " - " and more: while the editor runs, its title is the
# program's own followed by the document's name and state, so waiting for
# "$main_title" waits for the main dialog whatever its document.
wait_title() {
  local want=$1 id name window
  for _ in $(seq 300); do
    find_window
    id=$window
    if [ -n "$id" ]; then
      name=
      probe title "$id" && name=$probe_out
      if [ "$name" = "$want" ] || [[ "$name" == "$want - "* ]]; then
        known_window=$id
        # The editor sets its title a moment before the main dialog starts
        # and puts its pointer at (0, 0); a click sent before that would
        # land elsewhere. Later the title comes back after a box.
        if [ "$want" = "$main_title" ]; then
          if [ -z "$main_seen" ]; then
            main_seen=1
            wait_main_dialog_ready "$id"
          else
            settle
          fi
        elif [ "$want" = "$selector_title" ]; then
          wait_selector_ready "$id"
        fi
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

# Presses the left button where the pointer is and releases it once the
# press has been drawn (a button drawn pressed, a menu opened), or after half
# a second where a press shows nothing: a busy machine may not look at the
# button between an instant press and its release.
press_button() {
  screen_mark
  timeout 10 xdotool mousedown 1 || fail "cannot press the button"
  probe settle 0 500 "$screen_before"
  timeout 10 xdotool mouseup 1 || fail "cannot release the button"
}

# A click at window coordinates. The button goes down once the library has
# seen the pointer there (the editor then draws its pointer at the new
# place), and the next step waits until the click's effect is drawn.
click() {
  point_at "$1" "$2"
  press_button
  settle
}

# A click that must change the screen (it opens a menu or a dialog, presses
# a button, moves an attractor): waits until the change is drawn and has
# settled, and fails when nothing changes.
click_and_wait() {
  point_at "$1" "$2"
  press_button
  wait_change
}

# A key that must change the screen, likewise.
press_and_wait() {
  screen_mark
  press "$1"
  wait_change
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

# Screenshot of the whole display, once drawing has settled.
shot() {
  settle
  probe shot "$work/shot.png" || fail "no screenshot"
}

# "r,g,b" of one pixel of the last screenshot, in window coordinates.
pixel() {
  probe pixel $(($1 + X)) $(($2 + Y)) "$work/shot.png" || return
  echo "$probe_out"
}

# The checks of a screenshot look again at fresh screenshots for a while
# before they fail: a busy machine may draw the expected picture late.
expect_pixel() {
  local got
  for _ in $(seq 10); do
    got=$(pixel "$1" "$2")
    [ "$got" = "$3" ] && return 0
    sleep 0.2
    shot
  done
  fail "pixel ($1,$2) is $got, expected $3"
}

# True when the w x h area at (x, y) of the window holds a black pixel.
expect_black_in() {
  local darkest
  for _ in $(seq 10); do
    darkest=$(convert "$work/shot.png" -crop "${3}x${4}+$(($1 + X))+$(($2 + Y))" +repage \
      -colorspace gray -format '%[fx:minima]' info:)
    [ "$darkest" = 0 ] && return 0
    sleep 0.2
    shot
  done
  fail "no black in the ${3}x${4} area at ($1,$2)"
}

# How many pixels of the window have the colour "r,g,b" (or one very close:
# an 8-bit mode shows the nearest colour of its palette).
count_colour() {
  convert "$work/shot.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -fuzz 8% \
    -fill black +opaque "rgb($1)" -fill white -opaque "rgb($1)" \
    -format '%[fx:round(mean*w*h)]' info:
}

# Waits until at least min pixels of the window have the colour "r,g,b"
# (at most max with a third argument); fails after a while.
wait_colour() {
  local colour=$1 min=$2 max=${3:-}
  local n
  for _ in $(seq 30); do
    shot
    n=$(count_colour "$colour")
    if [ -z "$max" ]; then
      [ "$n" -ge "$min" ] && return 0
    else
      [ "$n" -le "$max" ] && return 0
    fi
    sleep 0.2
  done
  if [ -n "$max" ]; then fail "colour $colour: $n pixels, wanted at most $max"; fi
  fail "colour $colour: $n pixels, wanted at least $min"
}

# The start-up boxes: an alert titled "Error!" in the error colours (red on
# pale yellow), closed with Return; then the editor ends with the code.
expect_error_box() {
  wait_title 'Error!'
  geometry
  wait_colour 255,255,200 1001
  local red
  red=$(count_colour 255,0,0)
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
start_probe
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
