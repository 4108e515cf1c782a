#!/usr/bin/env bash
# End-to-end scenarios: the built editor on a private Xvfb, driven with
# xdotool, looked at with ImageMagick.
#
#   e2e.sh SCENARIO RUN_DIR SEND_CLOSE
#
# RUN_DIR is the build's run folder (editor, data file, language file); each
# scenario works on its own copy so it can remove or damage files. SEND_CLOSE
# is the helper that presses the window's close button; screen_probe, which
# reads the screen, is built beside it and runs for the whole scenario.
#
# No step waits for a fixed time. Every wait is for something the scenario
# can see - the screen changing and settling, a colour, a title, a window, a
# file, a process ending, the editor drawing its pointer where it was moved
# (proof that it has taken the input sent before) - and has a deadline, so a
# hanging editor fails the scenario instead of blocking; on a busy machine
# the scenarios get slower, not flaky. The only pauses are wait_until's
# between two looks and, inside an xdotool call, the moment a key is held
# down, as a person holds it (a key held for longer is held until the server
# has repeated it, which the probe counts). Everything started here is
# stopped by its process id on the way out, and several scenarios run side
# by side, each on its own X server.
#
# Sections: [run] [display] [probe] [waits] [looks] [window] [input]
# [editor] [file selector and files] [scenarios]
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
# The same for the settings each scenario's editors remember.
export XDG_CONFIG_HOME="$work/config"
# The home folder, where File > Open starts in a folder without projects,
# is the run folder: names typed into a selector land there, and nothing
# reaches the user's own home.
export HOME="$work/run"
# The editor speaks the language of the user's messages: English here, with
# the menus where the scenarios look for them, whatever the user's locale.
unset LC_ALL LANGUAGE
export LC_MESSAGES=C
# The editor start_editor starts, and the folder it starts in (the installed
# editor's scenarios start another one elsewhere).
editor_program=./talvoric
editor_folder="$work/run"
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

# ---------------------------------------------------------------------------
# [run]

# Runs COMMAND... until it succeeds, for at most SECONDS (a whole number);
# 1 when the time is up. A COMMAND that returns 3 (what it waits for can no
# longer come: the editor has ended) ends the wait at once with 3. The pause
# between two looks is the only sleep a wait takes.
wait_until() {
  local limit=$(($(now_us) + $1 * 1000000))
  shift
  wait_until_us "$limit" "$@"
}
# The same until the time LIMIT, in microseconds as now_us tells them.
wait_until_us() {
  local limit=$1 status
  shift
  for (( ; ; )); do
    "$@"
    status=$?
    [ "$status" = 0 ] || [ "$status" = 3 ] && return "$status"
    [ "${EPOCHREALTIME//[!0-9]/}" -lt "$limit" ] || return 1
    sleep 0.05
  done
}
now_us() { echo "${EPOCHREALTIME//[!0-9]/}"; }

running() { kill -0 "$1" 2>/dev/null; }
ended() { ! kill -0 "$1" 2>/dev/null; }

stop_pid() {
  local pid=$1
  [ -n "$pid" ] || return 0
  running "$pid" || return 0
  kill -TERM "$pid" 2>/dev/null
  wait_until 5 ended "$pid" || kill -KILL "$pid" 2>/dev/null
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

# Ends the scenario as skipped (77, which ctest counts as such), not passed:
# it could not run at all.
skip() {
  echo "SKIP [$scenario]: $*" >&2
  exit 77
}

# ---------------------------------------------------------------------------
# [display]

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
  owner=$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")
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
  [ -n "$server" ] && [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" = "$server" ] &&
    rm -f "/tmp/.X$n-lock"
  return 0
}

# Starts Xvfb on display N with the screen WxHxD, writing the number to the
# file DISPLAY_FILE once it accepts connections and its errors to LOG; its
# process id in server_pid. False when it ends first or takes longer than
# 15 seconds.
start_server() {
  local n=$1 size=$2 display_file=$3 log=$4
  : >"$display_file"
  Xvfb ":$n" -displayfd 3 -noreset -screen 0 "$size" -nolisten tcp 3>"$display_file" 2>"$log" &
  server_pid=$!
  wait_until 15 server_answers "$display_file" "$server_pid"
}
server_answers() {
  [ -s "$1" ] && return 0
  running "$2" || return 3
  return 1
}

# Starts Xvfb as start_server does on the first free display from START
# on, within LOW..HIGH (going round to LOW after HIGH); its number in
# server_display. The server decides who gets a number: when another
# server, started at the same moment, wins it first, this one exits at once
# and the next number is tried. False when none starts.
start_free_server() {
  local low=$1 high=$2 start=$3 i n
  shift 3
  for ((i = 0; i <= high - low; i++)); do
    n=$((low + (start - low + i) % (high - low + 1)))
    display_in_use "$n" && continue
    if start_server "$n" "$@"; then
      server_display=$n
      return 0
    fi
    stop_pid "$server_pid"
  done
  return 1
}

# A private X server on a free display from 90 up (away from the low numbers
# people use by hand). Scenarios started together begin their search at
# different numbers (by process id), so they seldom meet. Without a server
# the scenario cannot run: it is skipped.
start_xvfb() {
  local server_pid server_display
  command -v Xvfb >/dev/null || skip "no Xvfb could be started: Xvfb is not on the PATH"
  start_free_server 90 400 $((90 + $$ % 200)) 1024x768x24 "$work/display" "$work/xvfb.log" ||
    skip "no Xvfb could be started: $(cat "$work/xvfb.log")"
  xvfb_pid=$server_pid
  xvfb_server=$server_pid
  xvfb_display=$server_display
  export DISPLAY=":$server_display"
}

# ---------------------------------------------------------------------------
# [probe]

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

# ---------------------------------------------------------------------------
# [waits]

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

# Returns once the editor has taken every input sent before: the pointer is
# moved a pixel at a time, to places it has not been to, and back, and the
# editor must draw each move. The library takes keys, buttons and moves in
# the order they were sent, and each pass of the editor's loop takes its
# input before it draws; a drawing that shows a move comes from a pass that
# began after everything sent before the move had come in, and the drawing
# after it from a pass that began after that. Where an input shows nothing
# on the screen (a tool key goes down, keys of no use), this is how a
# scenario knows that the editor has seen it. A pass takes one key: after
# keys typed faster than the editor looks, ask for one move more than there
# were keys (MOVES, default 2). The screen settles first, so that a change
# that input sent before still had to show is not taken for a move's. The
# pointer must be inside the window, with MOVES pixels to spare on its
# right.
editor_catches_up() {
  local moves=${1:-2} ptr_X ptr_Y x0 y0 i
  settle 200
  pointer_location
  [ -n "$ptr_X" ] || fail "the pointer is nowhere"
  x0=$ptr_X
  y0=$ptr_Y
  for ((i = 1; i <= moves + 1; i++)); do
    screen_mark
    timeout 10 xdotool mousemove $((i <= moves ? x0 + i : x0)) "$y0" || fail "cannot move the pointer"
    if ! probe settle 0 10000 "$screen_before"; then
      running "$editor_pid" || fail "the editor ended"
      fail "the editor no longer draws its pointer"
    fi
  done
}

# ---------------------------------------------------------------------------
# [looks]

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

# The red value of one pixel of the last screenshot: its brightness in the
# grey and white pictures looked at.
red_at() {
  local p
  p=$(pixel "$1" "$2")
  echo "${p%%,*}"
}

# The checks of a screenshot look again at fresh screenshots for a while
# before they fail: a busy machine may draw the expected picture late.
# shot_shows CHECK... is true once CHECK holds for the last screenshot or a
# fresh one within 10 seconds.
shot_shows() {
  "$@" && return 0
  wait_until 10 shot_then "$@"
}
shot_then() {
  shot
  "$@"
}

pixel_is() { [ "$(pixel "$1" "$2")" = "$3" ]; }
expect_pixel() {
  shot_shows pixel_is "$1" "$2" "$3" || fail "pixel ($1,$2) is $(pixel "$1" "$2"), expected $3"
}

# A pixel lit by an attractor on the black preview: brighter than 40.
lit() { [ "$(red_at "$1" "$2")" -gt 40 ]; }
expect_lit() {
  shot_shows lit "$1" "$2" || fail "pixel ($1,$2) is $(pixel "$1" "$2"), expected lit"
}

# True when the w x h area at (x, y) of the window holds a black pixel.
black_in() {
  [ "$(convert "$work/shot.png" -crop "${3}x${4}+$(($1 + X))+$(($2 + Y))" +repage \
    -colorspace gray -format '%[fx:minima]' info:)" = 0 ]
}
expect_black_in() {
  shot_shows black_in "$@" || fail "no black in the ${3}x${4} area at ($1,$2)"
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
colour_count_within() {
  colour_count=$(count_colour "$1")
  [ "$colour_count" -ge "$2" ] && { [ -z "${3:-}" ] || [ "$colour_count" -le "$3" ]; }
}
wait_colour() {
  local colour_count
  wait_until 15 shot_then colour_count_within "$@" && return 0
  if [ -n "${3:-}" ]; then fail "colour $1: $colour_count pixels, wanted at most $3"; fi
  fail "colour $1: $colour_count pixels, wanted at least $2"
}

# The w x h area at (x, y) of the window in the last screenshot, kept as
# $work/NAME.png.
keep_area() {
  convert "$work/shot.png" -crop "${3}x${4}+$(($1 + X))+$(($2 + Y))" +repage "$work/$5.png" ||
    fail "cannot crop the area $5"
}

# The preview's picture of a 320 x 240 document in the last screenshot, as
# $work/NAME.png: the canvas control stands at (368, 269) in the 800 x 600
# window, and with the start offsets the picture's top-left pixel is 60
# right and 40 below.
preview_crop() { keep_area 428 309 320 240 "$1"; }

# How many pixels differ between two pictures.
differing() {
  compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1
}

# ---------------------------------------------------------------------------
# [window]

# The editor's window id (the library's top-level window keeps its id across
# mode changes, so it is looked up once per start).
window_id() {
  find_window
  echo "$window"
}
# The same in window, without a process of its own.
find_window() {
  window=$known_window
  if [ -z "$window" ] && probe window talvoric; then window=$probe_out; fi
}

# Window geometry as X, Y, WIDTH, HEIGHT.
geometry() {
  local id
  id=$(window_id)
  eval "$(timeout 5 xdotool getwindowgeometry --shell "$id")"
}

# True once the pointer stands at the window's top-left corner (win_X,
# win_Y), where the editor puts it when its main dialog starts, and the
# dialog's menu bar (white, its black frame 24 pixels down) has been drawn;
# 3 when the editor has ended.
main_dialog_ready() {
  pointer_location
  [ "$ptr_X" = "$win_X" ] && [ "$ptr_Y" = "$win_Y" ] &&
    probe pixel $((win_X + 300)) $((win_Y + 24)) && [ "$probe_out" = 0,0,0 ] &&
    probe pixel $((win_X + 300)) $((win_Y + 12)) && [ "$probe_out" = 255,255,255 ] && return 0
  running "$editor_pid" || return 3
  return 1
}
wait_main_dialog_ready() {
  local id=$1 win_X= win_Y= ptr_X= ptr_Y=
  eval "$(timeout 5 xdotool getwindowgeometry --shell "$id" | sed -n 's/^\([XY]\)=/win_\1=/p')"
  if wait_until 20 main_dialog_ready; then
    settle
  elif running "$editor_pid"; then
    fail "the main dialog did not start (pointer at $ptr_X,$ptr_Y)"
  fi
}

# True once the editor's window carries the title want, or want followed by
# " - " and more (its id then in title_window); 3 when the editor has ended.
title_is() {
  local window
  find_window
  if [ -n "$window" ]; then
    title_seen=
    probe title "$window" && title_seen=$probe_out
    if [ "$title_seen" = "$1" ] || [[ $title_seen == "$1 - "* ]]; then
      title_window=$window
      return 0
    fi
  fi
  running "$editor_pid" || return 3
  return 1
}

# Waits until the editor's window carries the given title, or the given
# title followed by " - " and more: while the editor runs, its title is the
# program's own followed by the document's name and state, so waiting for
# "$main_title" waits for the main dialog whatever its document.
wait_title() {
  local want=$1 title_seen= title_window=
  if ! wait_until 30 title_is "$want"; then
    if ended "$editor_pid"; then
      wait "$editor_pid"
      fail "editor ended with status $? while waiting for '$want'"
    fi
    fail "no window titled '$want' (last title: '${title_seen:-none}')"
  fi
  known_window=$title_window
  # The editor sets its title a moment before the main dialog starts and
  # puts its pointer at (0, 0); a click sent before that would land
  # elsewhere. Later the title comes back after a box. The graphics-mode
  # selector is drawn by the time its title appears; the library may still
  # put the pointer in its middle a moment later (only while the pointer is
  # inside the window): point_at moves it again then.
  if [ "$want" = "$main_title" ] && [ -z "$main_seen" ]; then
    main_seen=1
    wait_main_dialog_ready "$title_window"
  elif [ "$want" = "$main_title" ] || [ "$want" = "$selector_title" ]; then
    settle
  fi
}

# ---------------------------------------------------------------------------
# [input]

# A key pressed to whichever window has the keyboard. Held for a moment, as
# a person presses a key: a busy machine may not look at the keyboard
# between an instant press and its release. Not longer: the server would
# start to repeat it.
press_here() {
  timeout 10 xdotool keydown "$1" sleep 0.05 keyup "$1" || fail "cannot press $1"
}

# Xvfb has no window manager and focus follows the pointer: focus first.
press() {
  local id
  id=$(window_id)
  [ -n "$id" ] || fail "no window to type into"
  timeout 10 xdotool windowfocus --sync "$id" || fail "cannot focus the window"
  press_here "$1"
}

# A key that must change the screen: waits until the change is drawn and
# has settled, and fails when nothing changes.
press_and_wait() {
  screen_mark
  press "$1"
  wait_change
}

# Types ASCII text into the focused field of the editor's window.
type_text() {
  local id
  id=$(window_id)
  timeout 10 xdotool windowfocus --sync "$id" || fail "cannot focus the window"
  timeout 20 xdotool type --delay 40 "$1" || fail "cannot type '$1'"
  settle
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

# The menu bar: titles start at x 1 and each takes its width plus 16 pixels
# ("File" 1..48, "Options" 49..120, "Info" 121..168 in English); drop-down
# items are 12 pixels high, the first one at y 20.
#
# A click that a drop-down menu item takes: the menu needs to see the
# pointer on the item (it highlights it) before the button goes down.
menu_click() {
  point_at "$1" "$2"
  press_button
  wait_change  # the menu closes at least
}

# Opens a menu title at x and chooses its item number n (0 first).
menu_item() {
  click_and_wait "$1" 8
  menu_click $(($1 + 10)) $((25 + 12 * $2))
}

# The file menu by its shortcut, then one of its items by its letter; each
# key changes the screen (the menu opens, then a dialog or selector).
file_menu() {
  press_and_wait alt+f
  press_and_wait "$1"
}

# ---------------------------------------------------------------------------
# [editor]

# Starts the editor (editor_program in editor_folder) with the arguments
# given, its output in $work/editor.log.
start_editor() {
  (cd "$editor_folder" && exec "$editor_program" "$@") >"$work/editor.log" 2>&1 &
  editor_pid=$!
  main_seen=
  known_window=
}

# The graphics-mode selector preselects a window of 800 x 600: Return takes
# it.
accept_mode() {
  wait_title "$selector_title"
  press Return
}

# Starts the editor with the arguments given, takes the preselected mode and
# waits until the main dialog has started: every scenario's way in.
start_main() {
  start_editor "$@"
  accept_mode
  wait_title "$main_title"
  geometry
  [ "${WIDTH}x${HEIGHT}" = 800x600 ] || fail "window is ${WIDTH}x${HEIGHT}"
}

# The window's close button, as a window manager presses it.
close_window() {
  timeout 10 "$send_close" "$(window_id)" || fail "cannot send the close request"
}

# The close button with unsaved changes: the question comes (its pale
# yellow); pressed again while the question is shown, the close button
# discards them and the editor ends with 0.
close_discarding() {
  close_window
  wait_colour 255,255,200 1001  # the unsaved-changes question
  close_window
  expect_exit 0
}

# Waits until the editor has ended and collects its exit status in
# editor_rc.
wait_exit() {
  wait_until 30 ended "$editor_pid" || fail "editor did not end"
  wait "$editor_pid"
  editor_rc=$?
  editor_pid=
}

expect_exit() {
  wait_exit
  [ "$editor_rc" = "$1" ] || fail "exit status $editor_rc, expected $1"
  if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error' "$work/editor.log"; then
    fail "sanitizer report"
  fi
}

# Fails unless the editor runs and has taken every input sent so far: a
# wrong end after that input would have come by then.
expect_running() {
  running "$editor_pid" || fail "the editor ended"
  editor_catches_up
  running "$editor_pid" || fail "the editor ended"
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

# A critical box is on the screen: its red top row across the window (the
# box covers the rows around the middle, red at the top row 276).
expect_critical_box() {
  shot
  expect_pixel 5 276 255,0,0
  expect_pixel 400 276 255,0,0
  expect_pixel 795 276 255,0,0
}

# Closes a critical box: it waits for Esc to go down and up again, so the key
# is held as long as a person would hold it; then the box has gone.
critical_box_gone() { ! pixel_is 5 276 255,0,0; }
close_critical_box() {
  local id
  id=$(window_id)
  timeout 10 xdotool windowfocus --sync "$id" || fail "cannot focus the window"
  timeout 10 xdotool keydown Escape sleep 0.2 keyup Escape || fail "cannot press Escape"
  wait_until 10 shot_then critical_box_gone || fail "the box is still there"
}

# Adds the default attractor with the Add button (at (368, 30)) and waits
# until the preview shows it (a white point in the middle: black where the
# empty canvas is white at the left edge's middle, 10 px into the picture).
attractor_shown() { ! pixel_is 438 429 255,255,255; }
add_attractor() {
  click 375 42
  wait_until 10 shot_then attractor_shown || fail "the preview does not show the added attractor"
}

# ---------------------------------------------------------------------------
# [file selector and files]

# The library's file selector covers the 800 x 600 window: white from its
# frame at x 20 to the right, its list framed in black from x 58.
file_selector_shown() {
  [ "$(live_pixel 770 300)" = 255,255,255 ] && [ "$(live_pixel 58 300)" = 0,0,0 ]
}
file_selector_is() {
  if [ "$1" = gone ]; then ! file_selector_shown; else file_selector_shown; fi && return 0
  running "$editor_pid" || return 3
  return 1
}

# Waits until the file selector is shown, or (with "gone") until it has gone.
wait_file_selector() {
  wait_until 15 file_selector_is "${1:-shown}" && { settle; return 0; }
  running "$editor_pid" || fail "the editor ended"
  fail "the file selector is ${1:-not shown}"
}

# Chooses a name in the file selector that has just opened. Every path
# buffer is still empty when the scenarios first use it, so the field holds
# the run folder and the name typed lands there.
choose_file() {
  wait_file_selector
  type_text "$1"
  press Return
  wait_file_selector gone
}

# Waits until the file has been written (is there and not empty).
wait_file() {
  wait_until 30 test -s "$1" || fail "the file $1 was not written"
}

# ---------------------------------------------------------------------------
# [scenarios]

# More scenarios live in scenarios_*.sh beside this script, each a function
# named scenario_NAME using the helpers above; helpers of their own start
# with their file's word (files_, recovery_, ...), since all share one shell.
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
    start_main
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
    close_window
    expect_exit 0
    ;;
  mode_not_settable)
    # DGA needs an X extension that Xvfb lacks: setting that mode fails and
    # the box appears in the 8-bit 320 x 200 fallback mode, naming the mode;
    # then the selector comes back, and its usual choice starts the editor.
    start_editor
    wait_title "$selector_title"
    geometry
    click 60 95    # the driver list's last entry, "DGA 2.0"
    click 248 132  # OK
    wait_title 'Error!'
    geometry
    [ "${WIDTH}x${HEIGHT}" = 320x200 ] || fail "the box's mode is ${WIDTH}x${HEIGHT}"
    wait_colour 255,255,200 1001
    [ "$(count_colour 255,0,0)" -gt 20 ] || fail "no red alert text"
    press Return
    wait_title "$selector_title"
    running "$editor_pid" || fail "the editor ended after the box"
    grep -q "the chosen mode (.*) cannot be set; choose another" "$work/editor.log" ||
      fail "no line on stderr about the mode"
    press Return
    wait_title "$main_title"
    geometry
    [ "${WIDTH}x${HEIGHT}" = 800x600 ] || fail "window is ${WIDTH}x${HEIGHT}"
    close_window
    expect_exit 0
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
    accept_mode
    expect_error_box 248
    ;;
  data_file_damaged)
    # Cut short in the middle of a picture: the library's loader would crash.
    head -c 5000 "$run_src/mivodata.dat" >"$work/run/mivodata.dat"
    start_editor
    accept_mode
    expect_error_box 248
    ;;
  language_missing)
    rm "$work/run/default.sarnix_lang"
    start_editor
    accept_mode
    expect_error_box 249
    ;;
  language_wrong_version)
    sed -i '3s/^beta2$/beta1/' "$work/run/default.sarnix_lang"
    grep -qx beta1 "$work/run/default.sarnix_lang" || fail "could not change the version line"
    start_editor
    accept_mode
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
