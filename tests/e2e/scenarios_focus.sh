# Where the keys go: to the object the user clicked or reached with Tab,
# never to the one the pointer happens to rest on; the preview's tool
# letters are Latin letters only, and a held tool key acts once. Sourced by
# e2e.sh, whose helpers these use; every helper here starts with focus_.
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

# The areas of the panel and the preview that the keys must leave alone,
# kept from the last screenshot as NAME_panel and NAME_preview.
focus_keep() {
  keep_area 0 200 340 260 "$1_panel"
  keep_area 369 270 398 298 "$1_preview"
}

# How many pixels differ between two kept areas.
focus_differing() { differing "$work/$1.png" "$work/$2.png"; }

# A value typed into the strength field, then the pointer on its way to
# Delete and Enter before it gets there: the value is stored (the centre of
# the white point is 0.4 x 255 bright) and the attractor stays.
scenario_focus_enter_over_delete() {
  start_main
  add_attractor  # the default white point, strength 1
  click 330 213 # the end of the strength field's text
  for _ in $(seq 12); do press BackSpace; done
  timeout 10 xdotool type 0.4 || fail "cannot type"
  point_at 524 38 # resting on Delete, not clicking it
  press_and_wait Return
  shot
  expect_pixel 720 100 255,196,0  # row 0 of the list, still selected
  expect_pixel 588 429 102,102,102
  # Delete still works when clicked; the document is then as new again, so
  # the close button ends the editor without a question.
  click 524 38
  shot
  expect_pixel 720 100 255,255,255
  close_window
  expect_exit 0
}

# Letters of other alphabets typed while the preview has the focus change
# nothing, even those whose character codes or keys once passed for the
# tool letters A, D and R; the Latin r then does set the size.
scenario_focus_non_latin_over_preview() {
  start_main
  add_attractor
  click_and_wait 200 132 # the type button
  click_and_wait 150 222 # "Ellipse", the last row of the type list
  click_and_wait 114 127 # OK: the main dialog starts again with the new type
  click 588 429 # the picture's centre: the canvas takes the focus
  point_at 636 459
  shot
  focus_keep before
  local id letters='дДкКаАжЖĀāĂďĎŕŘሀሁ'
  id=$(window_id)
  timeout 10 xdotool windowfocus --sync "$id" || fail "cannot focus the window"
  timeout 20 xdotool type --delay 150 "$letters" || fail "cannot type"
  # They show nothing: the screen is looked at once the editor has taken
  # every one of them.
  editor_catches_up $((${#letters} + 1))
  shot
  focus_keep after
  [ "$(focus_differing before_panel after_panel)" = 0 ] || fail "the panel changed"
  [ "$(focus_differing before_preview after_preview)" = 0 ] || fail "the preview changed"
  press_and_wait r
  shot
  focus_keep after
  [ "$(focus_differing before_panel after_panel)" != 0 ] || fail "key r changed nothing"
  close_discarding
}

# Key R held while the pointer moves on: the size is set once, from where
# the pointer was when the key went down (48 pixels from the centre: size
# 0.15, so 30 pixels out is lit and 60 pixels out stays black), however
# long the key repeats.
scenario_focus_held_tool_key() {
  start_main
  add_attractor  # size 0.1
  click 588 429 # the canvas takes the focus; the point stays at the centre
  point_at 636 429
  local id
  id=$(window_id)
  timeout 10 xdotool windowfocus --sync "$id" || fail "cannot focus the window"
  probe keys "$id" || fail "cannot count the key presses of the window"
  timeout 10 xdotool keydown r || fail "cannot hold r"
  editor_catches_up  # it has taken the key, with the pointer where it was
  timeout 10 xdotool mousemove $((684 + X)) $((429 + Y)) || fail "cannot move"
  editor_catches_up  # it has seen the pointer move on
  # Held on until the server has repeated it five times.
  probe presses 6 10000 || fail "the held key does not repeat"
  timeout 10 xdotool keyup r || fail "cannot release r"
  point_at 760 560
  shot_shows lit 618 429 || fail "30 px out is $(pixel 618 429): size not set"
  expect_pixel 648 429 0,0,0
  close_discarding
}

# Export code from the File menu: the name dialog shows over the editor,
# with nothing of the menu left under it.
scenario_focus_code_name_without_menu() {
  start_main
  file_menu c
  shot
  expect_pixel 120 95 192,192,255
  expect_pixel 120 122 192,192,255
  press_and_wait Escape
  shot
  expect_pixel 120 95 192,192,255
  close_window
  expect_exit 0
}
