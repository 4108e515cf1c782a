# Keys as a hurried user and a macro tool press them: a canvas tool key
# released outside the window freezes nothing, and every undo and redo
# chord counts once, however quickly it is pressed and however busy the
# editor is. Sourced by e2e.sh; uses the files_ helpers of
# scenarios_files.sh, loop_menu of scenarios_loop.sh and
# focus_close_discarding of scenarios_focus.sh (one shell holds them all).
# Every helper here starts with keys_.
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
  files_start
  files_add_attractor          # size 0.1
  click 588 429                # the canvas takes the focus
  keys_focus_follows_pointer
  point_at 636 429             # 48 px right of the point: size 0.15
  timeout 10 xdotool keydown r || fail "cannot press r"
  sleep 0.5
  timeout 10 xdotool mousemove $((900 + X)) $((700 + Y)) || fail "cannot leave the window"
  sleep 0.5
  timeout 10 xdotool keyup r || fail "cannot release r"
  point_at 652 429             # 64 px right: size 0.2
  timeout 10 xdotool keydown r sleep 0.1 keyup r || fail "cannot press r"
  click 375 42                 # Add
  shot
  expect_pixel 720 123 255,196,0  # row 1 selected: the click was taken
  files_menu a
  files_choose sizes.mivo
  files_wait_file "$work/run/sizes.mivo"
  local sizes
  sizes=$(keys_sizes_in "$work/run/sizes.mivo" | tr '\n' ' ')
  [ "$sizes" = "0.20000000 0.10000000 " ] || fail "the sizes are $sizes, expected 0.2 and 0.1"
  timeout 10 "$send_close" "$(window_id)" || fail "cannot send the close request"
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
  files_start
  files_add_attractor
  wait_title "$main_title - untitled *"
  point_at 200 500  # nowhere that takes keys
  local i
  for i in 1 2 3 4 5; do
    keys_quick_chord ctrl+z
    wait_title "$main_title - untitled"
    if [ "$i" -le 3 ]; then keys_quick_chord ctrl+y; else keys_quick_chord ctrl+shift+z; fi
    wait_title "$main_title - untitled *"
  done
  focus_close_discarding
}

# A project whose preview takes a few seconds to render: a large canvas and
# some dozens of attractors.
keys_slow_project() {
  {
    printf '\xef\xbb\xbfslow\r\nto render\r\n4096\r\n4096\r\n'
    local i x y
    for i in $(seq 0 119); do
      x=$(((i * 37) % 100))
      y=$(((i * 61) % 100))
      case $((i % 3)) in
        0) printf 'POINT,ATTRACT, 200,%d,90, 0.3,1.3, 0.%02d,0.%02d, 0.3\r\n' $((i * 2)) "$x" "$y" ;;
        1) printf 'ELLIPSE,ATTRACT,%d,40,90,0.3,1.7,0.%02d,0.%02d,0.3,0.2,%d,0.05\r\n' $((i * 2)) "$x" "$y" $((i * 3)) ;;
        2) printf 'CIRCLE,ATTRACT,0,%d,0,0.5,1.2,0.%02d,0.%02d,0.2,0.1\r\n' $((i * 2)) "$x" "$y" ;;
      esac
    done
  } >"$1"
}

# True while the render's banner (pale yellow across the middle, red rules)
# is on the screen.
keys_banner_shown() {
  [ "$(live_pixel 5 300)" = 255,255,200 ] && [ "$(live_pixel 795 300)" = 255,255,200 ]
}

scenario_keys_chords_during_render() {
  # Two undo chords pressed at a person's pace while the preview renders
  # for seconds: both count once the render is done.
  keys_slow_project "$work/run/slow.mivo"
  (cd "$work/run" && exec ./talvoric slow.mivo) >"$work/editor.log" 2>&1 &
  editor_pid=$!
  wait_title "$selector_title"
  press Return
  # The open renders the preview first; Esc stops that render (the main
  # dialog then names the project in the title).
  find_window
  known_window=$window
  geometry
  for _ in $(seq 300); do keys_banner_shown && break; sleep 0.1; done
  keys_banner_shown || fail "no banner for the first render"
  press Escape
  wait_title "$main_title - slow.mivo"
  settle
  # Automatic rendering off (Options, its second item), then two changes.
  loop_menu 70 1
  click_and_wait 375 42
  click_and_wait 375 42
  wait_title "$main_title - slow.mivo *"

  point_at 628 579  # Render
  timeout 10 xdotool mousedown 1 sleep 0.1 mouseup 1 || fail "cannot click Render"
  for _ in $(seq 100); do keys_banner_shown && break; sleep 0.05; done
  keys_banner_shown || fail "no render banner"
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
  for _ in $(seq 600); do keys_banner_shown || break; sleep 0.1; done
  settle
  timeout 10 "$send_close" "$(window_id)" || fail "cannot send the close request"
  expect_exit 0
}
