# Keys as a hurried user and a macro tool press them: a canvas tool key
# released outside the window freezes nothing, and every undo and redo
# chord counts once, however quickly it is pressed and however busy the
# editor is. Sourced by e2e.sh, whose helpers they use; every helper here
# starts with keys_.
#
# Geometry (800 x 600 window, the built-in 8-pixel font, English words):
# Add at (368, 30); the attractor list's rows are 25 pixels high from y 87,
# row 1's selection bar at (720, 123); the preview's picture of a 320 x 240
# document has its top-left pixel at (428, 309), its centre at (588, 429);
# the Render button at (600, 571), 58 x 16; the Options menu title at x 56.

# The focus follows the pointer, as under a window manager set that way:
# the root window holds it, and the keys go to the window under the pointer.
keys_focus_follows_pointer() {
  local root
  root=$(xwininfo -root | awk '/Window id/ {print $4}')
  [ -n "$root" ] || fail "no root window"
  timeout 10 xdotool windowfocus "$root" || fail "cannot focus the root window"
}

# True while the pointer stands at (x, y) of the screen.
keys_pointer_at() {
  local ptr_X ptr_Y
  pointer_location
  [ "$ptr_X" = "$1" ] && [ "$ptr_Y" = "$2" ]
}

# The size lines of the project file's attractors, one a line.
keys_sizes_in() {
  grep -a '^POINT' "$1" | tr -d '\r' | awk -F', ' '{print $NF}'
}

scenario_keys_tool_key_released_outside() {
  # Key R goes down over the preview and comes up outside the window: the
  # editor goes on at once - a click on Add works - and the size stays as
  # it was (the key came up where the editor could not see it, and a tool
  # run later would use a stale pointer). Pressed and released inside, the
  # key then sets the size as always.
  start_main
  add_attractor          # size 0.1
  click 588 429                # the canvas takes the focus
  keys_focus_follows_pointer
  point_at 636 429             # 48 px right of the point: size 0.15
  timeout 10 xdotool keydown r || fail "cannot press r"
  editor_catches_up            # it has taken the key
  timeout 10 xdotool mousemove $((900 + X)) $((700 + Y)) || fail "cannot leave the window"
  wait_until 10 keys_pointer_at $((900 + X)) $((700 + Y)) || fail "the pointer did not leave"
  timeout 10 xdotool keyup r || fail "cannot release r"
  point_at 652 429             # 64 px right: size 0.2
  # The new size shows before the pointer goes on to Add.
  screen_mark
  press_here r
  wait_change
  click 375 42                 # Add
  shot
  expect_pixel 720 123 255,196,0  # row 1 selected: the click was taken
  file_menu a
  choose_file sizes.mivo
  wait_file "$work/run/sizes.mivo"
  local sizes
  sizes=$(keys_sizes_in "$work/run/sizes.mivo" | tr '\n' ' ')
  [ "$sizes" = "0.20000000 0.10000000 " ] || fail "the sizes are $sizes, expected 0.2 and 0.1"
  close_window
  expect_exit 0
}

# A chord as a macro tool sends it: all four key events at once, Ctrl up
# before the editor has looked.
keys_quick_chord() {
  local id
  id=$(window_id)
  timeout 10 xdotool windowfocus --sync "$id" || fail "cannot focus the window"
  timeout 10 xdotool key "$1" || fail "cannot send $1"
}

scenario_keys_quick_chords() {
  # Ten quick undo and redo chords in turn: each one counts.
  start_main
  add_attractor
  wait_title "$main_title - untitled *"
  point_at 200 500  # nowhere that takes keys
  local i
  for i in 1 2 3 4 5; do
    keys_quick_chord ctrl+z
    wait_title "$main_title - untitled"
    if [ "$i" -le 3 ]; then keys_quick_chord ctrl+y; else keys_quick_chord ctrl+shift+z; fi
    wait_title "$main_title - untitled *"
  done
  close_discarding
}

# A project whose preview takes a few seconds to render: a large canvas and
# some dozens of attractors.
# A project whose preview takes seconds to render in this build: NAME
# COUNT writes COUNT attractors on a 4096 x 4096 canvas.
keys_slow_lines() {
  {
    printf '\xef\xbb\xbfslow\r\nto render\r\n4096\r\n4096\r\n'
    local i x y
    for i in $(seq 0 $(($2 - 1))); do
      x=$(((i * 37) % 100))
      y=$(((i * 61) % 100))
      case $((i % 3)) in
        0) printf 'POINT,ATTRACT, 200,%d,90, 0.3,1.3, 0.%02d,0.%02d, 0.3\r\n' $(((i * 2) % 256)) "$x" "$y" ;;
        1) printf 'ELLIPSE,ATTRACT,%d,40,90,0.3,1.7,0.%02d,0.%02d,0.3,0.2,%d,0.05\r\n' $(((i * 2) % 256)) "$x" "$y" $(((i * 3) % 360)) ;;
        2) printf 'CIRCLE,ATTRACT,0,%d,0,0.5,1.2,0.%02d,0.%02d,0.2,0.1\r\n' $(((i * 2) % 256)) "$x" "$y" ;;
      esac
    done
  } >"$1"
}

# The slow project at NAME, with as many attractors as this build needs for
# a whole render of at least about four seconds: a sanitized build takes
# some six seconds for 120, an optimised one far less. Timed by
# talvoric-render at a sixteenth of the pixels, which the editor's preview
# renders the same way.
keys_slow_project() {
  local count=120 start ms
  while :; do
    keys_slow_lines "$1" "$count"
    start=$(date +%s%N)
    (cd "$work/run" && ./talvoric-render "$1" "$work/slow-timing.bmp" --size 1024x1024) >/dev/null ||
      fail "talvoric-render cannot render the slow project"
    ms=$((($(date +%s%N) - start) / 1000000))
    if [ $((ms * 16)) -ge 4000 ] || [ "$count" -ge 7680 ]; then break; fi
    count=$((count * 2))
  done
  rm -f "$work/slow-timing.bmp"
}

# True while the render's banner (pale yellow across the middle, red rules)
# is on the screen.
keys_banner_shown() {
  [ "$(live_pixel 5 300)" = 255,255,200 ] && [ "$(live_pixel 795 300)" = 255,255,200 ]
}
keys_banner_gone() { ! keys_banner_shown; }

scenario_keys_chords_during_render() {
  # Two undo chords pressed at a person's pace while the preview renders
  # for seconds: both count once the render is done.
  keys_slow_project "$work/run/slow.mivo"
  start_editor slow.mivo
  accept_mode
  # The open renders the preview first; Esc stops that render (the main
  # dialog then names the project in the title).
  find_window
  known_window=$window
  geometry
  wait_until 30 keys_banner_shown || fail "no banner for the first render"
  press Escape
  wait_title "$main_title - slow.mivo"
  settle
  # Automatic rendering off (Options, its second item), then two changes.
  menu_item 70 1
  click_and_wait 375 42
  click_and_wait 375 42
  wait_title "$main_title - slow.mivo *"

  point_at 628 579  # Render
  press_button
  wait_until 10 keys_banner_shown || fail "no render banner"
  local id
  id=$(window_id)
  timeout 10 xdotool windowfocus --sync "$id" || fail "cannot focus the window"
  for _ in 1 2; do
    timeout 10 xdotool keydown ctrl sleep 0.1 keydown z sleep 0.1 keyup z sleep 0.1 keyup ctrl ||
      fail "cannot press ctrl+z"
  done
  keys_banner_shown || fail "the render ended before the chords were pressed: make it longer"
  # Both undos: back at the document as opened.
  wait_title "$main_title - slow.mivo"
  wait_until 120 keys_banner_gone || fail "the render does not end"
  settle
  close_window
  expect_exit 0
}
