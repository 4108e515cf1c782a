# Scenarios of the edit history: every change marks the document unsaved,
# undo and redo take changes back and give them again, and the window title
# shows the document and its state. Sourced by e2e.sh, whose helpers they
# use.
#
# Geometry of an 800 x 600 window: the Delete button (object 40) at
# (523, 37); the preview's picture, 320 x 240 at the start offsets, covers
# (428, 309) to (747, 548); the left panel below the rows of a POINT is
# empty at (200, 500).

# Ctrl with a letter (and Shift when asked), held as a person would: every
# undo and redo here changes the list and the preview.
undo_chord() { press_and_wait "$1"; }

# Rests the pointer where it covers nothing that reacts or shows.
undo_pointer_away() { point_at 200 500; }

scenario_undo_canvas_move_asks() {
  # A saved document, then one move with the left button on the preview:
  # the close button must ask, and the file keeps the saved position.
  start_main
  add_attractor
  file_menu a
  choose_file moved.mivo
  wait_file "$work/run/moved.mivo"
  wait_title "$main_title - moved.mivo"
  local saved
  saved=$(cat "$work/run/moved.mivo")

  click $((428 + 80)) $((309 + 60))
  wait_title "$main_title - moved.mivo *"
  # The close button asks; a second press while the question is shown gives
  # the change up.
  close_discarding
  [ "$(cat "$work/run/moved.mivo")" = "$saved" ] || fail "the project file changed"
}

scenario_undo_delete_comes_back() {
  # A moved attractor is saved and deleted; Ctrl+Z brings it back, and the
  # preview is exactly talvoric-render's picture of the saved project. Redo
  # (Ctrl+Y, Ctrl+Shift+Z) deletes it again, undo brings it back again.
  start_main
  add_attractor
  click $((428 + 80)) $((309 + 60))
  # The click gave the preview the focus, and its selection marker would
  # show in the picture: Tab takes the focus on to the next object.
  press Tab
  file_menu a
  choose_file back.mivo
  wait_file "$work/run/back.mivo"
  wait_title "$main_title - back.mivo"
  (cd "$work/run" && ./talvoric-render back.mivo ref.bmp) || fail "talvoric-render failed"
  undo_pointer_away
  shot
  preview_crop saved
  [ "$(differing "$work/saved.png" "$work/run/ref.bmp")" = 0 ] ||
    fail "the saved document's preview differs from talvoric-render's picture"

  click 523 37  # Delete
  wait_title "$main_title - back.mivo *"
  undo_pointer_away
  shot
  preview_crop deleted
  [ "$(differing "$work/deleted.png" "$work/run/ref.bmp")" -gt 1000 ] ||
    fail "the delete did not change the preview"

  undo_chord ctrl+z
  wait_title "$main_title - back.mivo"
  shot
  preview_crop undone
  [ "$(differing "$work/undone.png" "$work/run/ref.bmp")" = 0 ] ||
    fail "after Ctrl+Z the preview differs from talvoric-render's picture"

  undo_chord ctrl+y
  wait_title "$main_title - back.mivo *"
  shot
  preview_crop redone
  [ "$(differing "$work/redone.png" "$work/deleted.png")" = 0 ] ||
    fail "after Ctrl+Y the preview is not the one without the attractor"

  undo_chord ctrl+z
  wait_title "$main_title - back.mivo"
  undo_chord ctrl+shift+z
  wait_title "$main_title - back.mivo *"
  undo_chord ctrl+z
  wait_title "$main_title - back.mivo"
  shot
  preview_crop again
  [ "$(differing "$work/again.png" "$work/run/ref.bmp")" = 0 ] ||
    fail "after redo and undo the preview differs from talvoric-render's picture"

  # Back at the saved state: nothing to ask.
  close_window
  expect_exit 0
}

scenario_undo_title() {
  # The title names the document and marks it from the first edit until the
  # save, and again when undo leaves the saved state.
  start_main
  wait_title "$main_title - untitled"
  click 375 37  # Add
  wait_title "$main_title - untitled *"
  file_menu a
  choose_file titled.mivo
  wait_file "$work/run/titled.mivo"
  wait_title "$main_title - titled.mivo"
  undo_pointer_away
  undo_chord ctrl+z
  wait_title "$main_title - titled.mivo *"
  undo_chord ctrl+y
  wait_title "$main_title - titled.mivo"
  close_window
  expect_exit 0
}
