# Where the keys go: to the object the user clicked or reached with Tab,
# never to the one the pointer happens to rest on; the preview's tool
# letters are Latin letters only, and a held tool key acts once. Sourced by
# e2e.sh, whose helpers these use (and files_add_attractor of
# scenarios_files.sh); every helper here starts with focus_.
#
# Geometry (800 x 600 window, the built-in 8-pixel font, English words):
# - Add at (368, 30), 32 x 16; Duplicate at (408, 30); Delete at (496, 30),
#   56 x 16;
# - the strength field at (173, 210), 162 x 8;
# - the attractor list at (368, 85): row 0's selection bar runs from y 87 to
#   110, its text ends before x 700;
# - the type button at (103, 120); its chooser's list at (103, 144) with
#   8-pixel rows 2 pixels below its top, OK at (103, 120);
# - the preview picture's top-left pixel at (428, 309), so the centre of the
#   320 x 240 document is window pixel (588, 429);
# - the File menu's drop-down covers (8, 26) to (133, 125).

focus_start() {
  start_editor
  wait_title "$selector_title"
  press Return
  wait_title "$main_title"
  geometry
  sleep 1  # the first frames of the main dialog
}

# The close button asks about the unsaved changes; pressed again while the
# question is shown it discards them and the editor ends with 0.
focus_close_discarding() {
  timeout 10 "$send_close" "$(window_id)" || fail "cannot send the close request"
  for _ in $(seq 50); do
    shot
    [ "$(count_colour 255,255,200)" -gt 1000 ] && break
  done
  timeout 10 "$send_close" "$(window_id)" || fail "cannot send the close request"
  expect_exit 0
}

# The red value of one pixel of the last screenshot.
focus_red() {
  local p
  p=$(pixel "$1" "$2")
  echo "${p%%,*}"
}

# The w x h area at (x, y) of the last screenshot, kept under a name.
focus_keep_area() {
  convert "$work/shot.png" -crop "${3}x${4}+$(($1 + X))+$(($2 + Y))" +repage "$work/$5.png"
}

# How many pixels differ between two kept areas.
focus_differing() {
  compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1
}

# A value typed into the strength field, then the pointer on its way to
# Delete and Enter before it gets there: the value is stored (the centre of
# the white point is 0.4 x 255 bright) and the attractor stays.
scenario_focus_enter_over_delete() {
  focus_start
  files_add_attractor  # the default white point, strength 1
  click 330 213 # the end of the strength field's text
  for _ in $(seq 12); do press BackSpace; done
  timeout 10 xdotool type 0.4 || fail "cannot type"
  point_at 524 38 # resting on Delete, not clicking it
  press Return
  sleep 1
  shot
  expect_pixel 720 100 255,196,0  # row 0 of the list, still selected
  expect_pixel 588 429 102,102,102
  # Delete still works when clicked; the document is then as new again, so
  # the close button ends the editor without a question.
  click 524 38
  shot
  expect_pixel 720 100 255,255,255
  timeout 10 "$send_close" "$(window_id)" || fail "cannot send the close request"
  expect_exit 0
}

# Letters of other alphabets typed while the preview has the focus change
# nothing, even those whose character codes or keys once passed for the
# tool letters A, D and R; the Latin r then does set the size.
scenario_focus_non_latin_over_preview() {
  focus_start
  files_add_attractor
  click 200 132 # the type button
  sleep 0.5
  click 150 222 # "Ellipse", the last row of the type list
  click 114 127 # OK
  sleep 1.5     # the main dialog starts again with the new type
  click 588 429 # the picture's centre: the canvas takes the focus
  point_at 636 459
  shot
  focus_keep_area 0 200 340 260 panel_before
  focus_keep_area 369 270 398 298 preview_before
  local id
  id=$(window_id)
  timeout 10 xdotool windowfocus --sync "$id" || fail "cannot focus the window"
  timeout 20 xdotool type --delay 150 'дДкКаАжЖĀāĂďĎŕŘሀሁ' || fail "cannot type"
  sleep 1
  shot
  focus_keep_area 0 200 340 260 panel_after
  focus_keep_area 369 270 398 298 preview_after
  [ "$(focus_differing panel_before panel_after)" = 0 ] || fail "the panel changed"
  [ "$(focus_differing preview_before preview_after)" = 0 ] || fail "the preview changed"
  press r
  sleep 1
  shot
  focus_keep_area 0 200 340 260 panel_after
  [ "$(focus_differing panel_before panel_after)" != 0 ] || fail "key r changed nothing"
  focus_close_discarding
}

# Key R held while the pointer moves on: the size is set once, from where
# the pointer was when the key went down (48 pixels from the centre: size
# 0.15, so 30 pixels out is lit and 60 pixels out stays black), however
# long the key repeats.
scenario_focus_held_tool_key() {
  focus_start
  files_add_attractor  # size 0.1
  click 588 429 # the canvas takes the focus; the point stays at the centre
  point_at 636 429
  local id
  id=$(window_id)
  timeout 10 xdotool windowfocus --sync "$id" || fail "cannot focus the window"
  timeout 10 xdotool keydown r || fail "cannot hold r"
  sleep 1.5
  timeout 10 xdotool mousemove $((684 + X)) $((429 + Y)) || fail "cannot move"
  sleep 1.5
  timeout 10 xdotool keyup r || fail "cannot release r"
  point_at 760 560
  sleep 1
  shot
  [ "$(focus_red 618 429)" -gt 40 ] || fail "30 px out is $(pixel 618 429): size not set"
  expect_pixel 648 429 0,0,0
  focus_close_discarding
}

# Export code from the File menu: the name dialog shows over the editor,
# with nothing of the menu left under it.
scenario_focus_code_name_without_menu() {
  focus_start
  press alt+f
  sleep 0.5
  press c
  sleep 1
  shot
  expect_pixel 120 95 192,192,255
  expect_pixel 120 122 192,192,255
  press Escape
  sleep 1
  shot
  expect_pixel 120 95 192,192,255
  timeout 10 "$send_close" "$(window_id)" || fail "cannot send the close request"
  expect_exit 0
}
