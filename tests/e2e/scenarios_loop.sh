# The main loop as the user meets it: the menus and their words, the about
# dialog, loading another language, the question about unsaved changes, the
# window's close button, and scrolling a screen smaller than the dialogs.
#
# Geometry used here (the built-in 8-pixel font, English words):
# - menu bar titles start at x 1 and each takes its width plus 16 pixels:
#   "File" 1..48, "Options" 49..120, "Info" 121..168; drop-down items are
#   12 pixels high, the first one at y 20 (menu_item of e2e.sh opens them);
# - the document's name field is at (103, 30), 232 x 25;
# - the question about unsaved changes stands at (16, 16): two text lines,
#   then its buttons Save, Save as..., Discard and Cancel 8 pixels apart,
#   Cancel at (232, 36), 56 x 16.

# Moves the pointer somewhere inert (over the dialog's background, away from
# the menu bar, which opens when the pointer rests on it).
loop_park_pointer() {
  point_at 350 460
}

# The largest window x of a pixel darker than mid grey in the w x h area at
# (x, y) of the last screenshot; -1 when there is none.
rightmost_dark() {
  convert "$work/shot.png" -crop "${3}x${4}+$(($1 + X))+$(($2 + Y))" +repage \
    -colorspace gray -threshold 50% txt:- |
    awk -F'[,:]' -v x0="$1" 'BEGIN { m = -1 } /gray\(0\)/ { if ($1 + 0 > m) m = $1 + 0 }
                             END { print (m < 0 ? -1 : m + x0) }'
}

# "right bottom" (window coordinates) of the box around every pixel that
# differs between screenshots a and b inside the w x h area at (x, y).
changed_box() {
  local box
  box=$(convert "$1" "$2" -compose difference -composite \
    -crop "${5}x${6}+$(($3 + X))+$(($4 + Y))" +repage -colorspace gray -threshold 0 \
    -format '%@' info:)
  # WxH+L+T of the area's own coordinates
  echo "$box" | awk -F'[x+]' -v x0="$3" -v y0="$4" '{ print x0 + $3 + $1 - 1, y0 + $4 + $2 - 1 }'
}

# Opens the file menu and prints "right bottom" of the drop-down (below the
# menu bar), then closes it again.
file_menu_box() {
  loop_park_pointer
  shot
  cp "$work/shot.png" "$work/closed.png"
  click_and_wait 10 8
  shot
  changed_box "$work/closed.png" "$work/shot.png" 0 26 600 300
  press Escape
  press Escape
}

# Where the words of the menu bar end.
menu_bar_end() { rightmost_dark 2 2 700 12; }

# Right edge of the row of list buttons (Add, Duplicate, Delete), which size
# themselves to their words.
list_buttons_end() { rightmost_dark 360 28 430 22; }

# The words of the menus come from the language file: longer words in the
# file give a longer menu bar and a wider drop-down, item for item.
scenario_menus_show_language_words() {
  start_main
  loop_park_pointer
  shot
  local bar drop drop2
  bar=$(menu_bar_end)
  drop=$(file_menu_box)
  # Eleven items of 12 pixels under the bar (Open recent the third, Export
  # PNG after the other image exports).
  local bottom=${drop#* }
  [ "$bottom" -ge 144 ] && [ "$bottom" -le 159 ] || fail "the file menu ends at y $bottom"
  close_window
  expect_exit 0

  # Entry 0 (the File title) 8 letters longer, entry 8 (Export TGA, then the
  # longest file item) 9 letters longer.
  sed -i '4s/^&File$/\&Filesandmore/; 12s/^Export &TGA\.\.\.$/Export \&TGA to a file.../' \
    "$work/run/default.sarnix_lang"
  grep -qx '&Filesandmore' "$work/run/default.sarnix_lang" || fail "could not change entry 0"
  grep -qx 'Export &TGA to a file...' "$work/run/default.sarnix_lang" || fail "could not change entry 8"
  start_main
  loop_park_pointer
  shot
  [ "$(menu_bar_end)" = $((bar + 64)) ] || fail "menu bar ends at $(menu_bar_end), expected $((bar + 64))"
  drop2=$(file_menu_box)
  [ "$drop2" = "$((${drop% *} + 72)) $bottom" ] || fail "file menu box $drop2 after $drop"
  close_window
  expect_exit 0
}

# The about dialog (white on dark blue) opens from the info menu and closes
# with its OK button or Escape. The window's close button while it shows
# does not take it away; the request waits until the about dialog has
# closed, and then ends the editor (nothing is unsaved).
scenario_about_opens_and_closes() {
  start_main
  loop_park_pointer
  shot
  [ "$(count_colour 0,0,72)" = 0 ] || fail "dark blue before the about dialog"
  # Closed with OK, right of the title "Talvoric (beta2)" at (16, 16).
  menu_item 130 1
  wait_colour 0,0,72 1000
  click_and_wait 172 24
  wait_colour 0,0,72 0 0
  menu_item 130 1
  wait_colour 0,0,72 1000
  close_window
  expect_running
  shot
  [ "$(count_colour 0,0,72)" -ge 1000 ] || fail "the about dialog went away on the close button"
  press Escape
  expect_exit 0
}

# Runs the language file selector from the options menu and types name
# after deleting erase characters of the path it shows.
loop_load_language() {
  menu_item 60 0
  wait_file_selector
  local id
  id=$(window_id)
  timeout 10 xdotool windowfocus --sync "$id" || fail "cannot focus the window"
  if [ "$2" -gt 0 ]; then
    timeout 10 xdotool key --repeat "$2" BackSpace || fail "cannot erase"
  fi
  timeout 10 xdotool type "$1" || fail "cannot type $1"
  press Return
}

# A broken language file shows its box and changes nothing; the German file
# changes the menu words and the auto-sized buttons at once.
scenario_language_reload() {
  head -n 50 "$work/run/default.sarnix_lang" >"$work/run/broken.sarnix_lang"
  start_main
  loop_park_pointer
  shot
  local bar buttons drop
  bar=$(menu_bar_end)
  buttons=$(list_buttons_end)
  drop=$(file_menu_box)

  loop_load_language broken.sarnix_lang 0
  wait_title 'Error!'
  shot
  [ "$(count_colour 255,255,200)" -gt 1000 ] || fail "no error box"
  press Return
  wait_title "$main_title"
  loop_park_pointer
  shot
  [ "$(menu_bar_end)" = "$bar" ] || fail "the menu bar changed after the broken file"
  [ "$(list_buttons_end)" = "$buttons" ] || fail "the list buttons changed after the broken file"

  # "Datei" and "Optionen" are one letter longer than "File" and "Options";
  # "Hinzufügen", "Duplizieren", "Löschen" ten letters longer together than
  # "Add", "Duplicate", "Delete"; the longest file item 5 letters longer.
  loop_load_language deutsch.sarnix_lang 18
  wait_file_selector gone
  loop_park_pointer
  shot
  [ "$(menu_bar_end)" = $((bar + 16)) ] || fail "menu bar ends at $(menu_bar_end), expected $((bar + 16))"
  [ "$(list_buttons_end)" = $((buttons + 80)) ] ||
    fail "list buttons end at $(list_buttons_end), expected $((buttons + 80))"
  local drop2
  drop2=$(file_menu_box)
  [ "$drop2" = "$((${drop% *} + 40)) ${drop#* }" ] || fail "file menu box $drop2 after $drop"
  close_window
  expect_exit 0
}

# Types a name into the document's name field and commits it: a change.
loop_make_change() {
  click 200 33  # the name field: 8 pixels high from y 30
  timeout 10 xdotool type abc || fail "cannot type"
  press Return
  settle
}

# Exit with unsaved changes asks (red on pale yellow); Escape and Cancel
# keep the editor open; the close button while it asks discards and ends.
scenario_exit_asks_when_unsaved() {
  start_main
  loop_make_change
  loop_park_pointer
  shot
  [ "$(count_colour 255,255,200)" = 0 ] || fail "pale yellow before the question"
  menu_item 10 10  # Exit, after Open recent, the four image exports and the code export
  wait_colour 255,255,200 1000
  press Escape
  wait_colour 255,255,200 0 0
  expect_running
  menu_item 10 10  # Exit, after Open recent, the four image exports and the code export
  wait_colour 255,255,200 1000
  click_and_wait 259 43
  wait_colour 255,255,200 0 0
  expect_running
  menu_item 10 10  # Exit, after Open recent, the four image exports and the code export
  wait_colour 255,255,200 1000
  close_window
  expect_exit 0
}

# The close button asks too when something is unsaved; pressed again while
# the question is shown it discards the changes and ends with 0.
scenario_close_button_asks_when_unsaved() {
  start_main
  loop_make_change
  close_window
  wait_colour 255,255,200 1000
  press Escape
  wait_colour 255,255,200 0 0
  expect_running
  close_window
  wait_colour 255,255,200 1000
  close_window
  expect_exit 0
}

scenario_close_button_without_changes() {
  start_main
  close_window
  expect_exit 0
}

# Compares the w x h area at (ax, ay) of screenshot a with the one at
# (bx, by) of screenshot b, after blacking out the given rectangles (in the
# areas' own coordinates) in both; fails unless they are identical.
loop_same_area() {
  local a=$1 ax=$2 ay=$3 b=$4 bx=$5 by=$6 w=$7 h=$8
  shift 8
  local masks=()
  for r in "$@"; do masks+=(-draw "rectangle $r"); done
  convert "$a" -crop "${w}x${h}+$((ax + X))+$((ay + Y))" +repage -fill black "${masks[@]}" \
    "$work/area_a.png"
  convert "$b" -crop "${w}x${h}+$((bx + X))+$((by + Y))" +repage -fill black "${masks[@]}" \
    "$work/area_b.png"
  local diff
  diff=$(differing "$work/area_a.png" "$work/area_b.png")
  [ "$diff" = 0 ] || fail "the view is not where it should be ($diff pixels differ)"
}

# On a 640 x 480 screen the 800 x 600 dialog scrolls: End and PgDn move the
# view to its limits (160, 120), Home and PgUp back to (0, 0); the pointer
# at the right and bottom edges does the same, at the left edge it scrolls
# back across only. Each view is compared with the matching part of the
# unscrolled one; the drawn pointer is blacked out where it stands.
scenario_scroll_small_screen() {
  start_editor
  wait_title "$selector_title"
  geometry
  click_and_wait 233 77   # 640x480 in the resolution list
  click 248 132  # OK
  wait_title "$main_title"
  geometry
  [ "${WIDTH}x${HEIGHT}" = 640x480 ] || fail "window is ${WIDTH}x${HEIGHT}"
  local id
  id=$(window_id)
  # The pointer on the background at (350, 460), away from every edge zone;
  # in views scrolled by (160, 120) it rests on background too.
  loop_park_pointer
  shot
  cp "$work/shot.png" "$work/view0.png"
  local pointer_at_0="185,335 210,365"  # where it shows in the overlap of view 0

  # Keys held and the pointer at an edge scroll the view until it stops at
  # its limit: the screen changes, then stays still.
  timeout 10 xdotool windowfocus --sync "$id" || fail "cannot focus the window"
  screen_mark
  timeout 10 xdotool keydown End keydown Next || fail "keys"
  wait_change
  timeout 10 xdotool keyup End keyup Next || fail "keys"
  shot
  loop_same_area "$work/view0.png" 160 120 "$work/shot.png" 0 0 480 360 "$pointer_at_0"

  screen_mark
  timeout 10 xdotool keydown Home keydown Prior || fail "keys"
  wait_change
  timeout 10 xdotool keyup Home keyup Prior || fail "keys"
  shot
  loop_same_area "$work/view0.png" 0 0 "$work/shot.png" 0 0 640 480

  screen_mark
  timeout 10 xdotool mousemove --sync $((630 + X)) $((470 + Y)) || fail "cannot move"
  wait_change
  shot
  loop_same_area "$work/view0.png" 160 120 "$work/shot.png" 0 0 480 360 "$pointer_at_0"

  screen_mark
  timeout 10 xdotool mousemove --sync $((5 + X)) $((240 + Y)) || fail "cannot move"
  wait_change
  shot
  loop_same_area "$work/view0.png" 0 120 "$work/shot.png" 0 0 640 360 \
    "0,235 25,265" "345,335 370,365"

  timeout 10 "$send_close" "$id" || fail "cannot send the close request"
  expect_exit 0
}
