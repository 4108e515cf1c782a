# Scenarios of dragging on the preview (sourced by e2e.sh): the picture
# follows the pointer while the button is held, the release leaves one step
# of the history, and Escape during a drag leaves nothing.
#
# Geometry of an 800 x 600 window: the preview's picture, 320 x 240 at the
# start offsets, covers (428, 309) to (747, 548); the default POINT stands
# at its centre, picture pixel (160, 120).

# Rests the pointer where it covers nothing that reacts or shows (the left
# panel below the rows of a POINT).
drag_pointer_away() { point_at 200 500; }

# The window point of picture pixel (x, y).
drag_x() { echo $((428 + $1)); }
drag_y() { echo $((309 + $1)); }

# Moves the held pointer to picture pixel (x, y) and waits until the preview
# has drawn the attractor there (the picture changes with every step).
drag_step() {
  screen_mark
  timeout 10 xdotool mousemove "$(drag_x "$1")" "$(drag_y "$2")" || fail "cannot move to ($1,$2)"
  wait_change
}

# talvoric-render's picture of the saved project FROM with the POINT at
# (x, y), as $work/run/NAME.bmp.
drag_reference() {
  awk -v x="$2" -v y="$3" 'BEGIN { FS = OFS = ", " } $1 == "POINT" { $8 = x; $9 = y } 1' \
    "$work/run/$1" >"$work/run/$4.mivo" || fail "cannot write $4.mivo"
  (cd "$work/run" && ./talvoric-render "$4.mivo" "$4.bmp") >/dev/null || fail "talvoric-render failed for $4"
}

# The preview of the last screenshot as $work/NAME.png, compared with the
# reference picture REF: while the preview has the focus, the marker
# (magenta), the handles (black beside white) and the drawn pointer (black
# and white) cover some of its pixels; every other pixel must be the
# reference's, and the picture must differ from the picture OTHER (the
# attractor elsewhere) in more than a thousand.
drag_expect_picture() {
  local name=$1 ref=$2 other=$3 masked="$work/$1-masked.png" mask="$work/$1-mask.png"
  preview_crop "$name"
  convert "$work/$name.png" -fill 'rgb(1,2,3)' -opaque 'rgb(0,0,0)' -opaque 'rgb(255,255,255)' \
    -opaque 'rgb(255,0,255)' -fill white -opaque 'rgb(1,2,3)' -fill black +opaque white "$mask" ||
    fail "cannot make the mask of $name"
  convert "$work/$name.png" "$ref" "$mask" -composite "$masked" || fail "cannot mask $name"
  local wrong covered
  wrong=$(differing "$masked" "$ref")
  covered=$(differing "$work/$name.png" "$ref")
  [ "$wrong" = 0 ] || fail "$name: $wrong pixels differ from talvoric-render's picture"
  [ "$covered" -lt 2000 ] || fail "$name: $covered pixels covered by the marker, handles and pointer"
  [ "$(differing "$work/$name.png" "$other")" -gt 1000 ] || fail "$name: the attractor has not moved"
}

# The preview of the last screenshot, without the focus, exactly REF.
drag_expect_exactly() {
  preview_crop "$1"
  local differ
  differ=$(differing "$work/$1.png" "$2")
  [ "$differ" = 0 ] || fail "$1: $differ pixels differ from talvoric-render's picture"
}

scenario_drag_live() {
  # The default POINT dragged with the left button from the centre to
  # picture pixel (80, 60) in four steps: half-way, at (120, 90), the preview
  # already shows it there, exactly as talvoric-render draws it with its
  # position at (0.375, 0.375); after the release exactly as at (0.25,
  # 0.25). One Ctrl+Z takes the whole drag back; a second drag cancelled
  # with Escape leaves the document as it was and records nothing, so that
  # Ctrl+Y still gives the first drag back.
  start_main
  add_attractor
  file_menu a
  choose_file start.mivo
  wait_file "$work/run/start.mivo"
  wait_title "$main_title - start.mivo"
  (cd "$work/run" && ./talvoric-render start.mivo start.bmp) >/dev/null || fail "talvoric-render failed"
  drag_reference start.mivo 0.375 0.375 half
  drag_reference start.mivo 0.25 0.25 moved
  local start="$work/run/start.bmp" half="$work/run/half.bmp" moved="$work/run/moved.bmp"

  point_at "$(drag_x 160)" "$(drag_y 120)"
  timeout 10 xdotool mousedown 1 || fail "cannot press the button"
  drag_step 140 105
  drag_step 120 90
  shot
  drag_expect_picture half "$half" "$start"
  # Nothing is committed while the button is held.
  title_is "$main_title - start.mivo" || fail "the title marks a change during the drag"
  drag_step 100 75
  drag_step 80 60
  screen_mark
  timeout 10 xdotool mouseup 1 || fail "cannot release the button"
  wait_title "$main_title - start.mivo *"
  shot
  drag_expect_picture released "$moved" "$start"
  # Without the focus no marker or handles: exactly the picture.
  press Tab
  drag_pointer_away
  shot
  drag_expect_exactly after "$moved"

  # One undo takes the whole drag back.
  press_and_wait ctrl+z
  wait_title "$main_title - start.mivo"
  shot
  drag_expect_exactly undone "$start"

  # A second drag, cancelled with Escape while the button is held.
  point_at "$(drag_x 160)" "$(drag_y 120)"
  timeout 10 xdotool mousedown 1 || fail "cannot press the button"
  drag_step 200 150
  drag_step 240 180
  shot
  preview_crop dragging
  [ "$(differing "$work/dragging.png" "$start")" -gt 1000 ] || fail "the second drag does not show"
  press_and_wait Escape
  timeout 10 xdotool mouseup 1 || fail "cannot release the button"
  expect_running
  title_is "$main_title - start.mivo" || fail "the cancelled drag marked the document changed"
  press Tab
  drag_pointer_away
  shot
  drag_expect_exactly cancelled "$start"

  # The cancelled drag left no step: redo gives the first drag back.
  press_and_wait ctrl+y
  wait_title "$main_title - start.mivo *"
  shot
  drag_expect_exactly redone "$moved"
  close_discarding
}
