# A value typed into a field and not committed (no Enter, no Tab) is never
# lost: closing, New, Save, Add and a kill all find it in the document.
# Sourced by e2e.sh; uses its helpers and the recovery_ helpers of
# scenarios_recovery.sh (one shell holds them all). Every helper here starts
# with typed_.
#
# Geometry (800 x 600 window, the built-in 8-pixel font, English words):
# the name field at (100, 30), its text ending before x 330; the strength
# field at (170, 210); Add at (368, 30); the attractor list's rows are 25
# pixels high from y 87, row 1's selection bar at (720, 123).

# A project file's name line (its first), without the byte-order mark.
typed_name_in() {
  head -n 1 "$1" | tr -d '\r' | sed 's/^\xef\xbb\xbf//'
}
typed_named() { [ "$(typed_name_in "$1")" = "$2" ]; }

# Clicks at the end of the name field's text and types text there, nothing
# more: the field holds it uncommitted.
typed_into_name() {
  click 330 34
  type_text "$1"
}

scenario_typed_close_asks() {
  # The close button with nothing unsaved but a typed name: the question
  # comes, and Save writes the name typed.
  start_main
  typed_into_name Dusk
  close_window
  wait_colour 255,255,200 1001  # the unsaved-changes question
  click 22 44                   # its first button: save
  choose_file dusk.mivo
  expect_exit 0
  [ "$(typed_name_in "$work/run/dusk.mivo")" = "...Dusk" ] ||
    fail "the saved name is '$(typed_name_in "$work/run/dusk.mivo")'"
}

scenario_typed_new_asks() {
  # File > New with a typed name asks instead of dropping it; Cancel keeps
  # it, now in the document: the title has the mark.
  start_main
  typed_into_name Dusk
  file_menu n
  wait_colour 255,255,200 1001
  press Escape
  wait_title "$main_title - untitled *"
  file_menu a
  choose_file kept.mivo
  wait_file "$work/run/kept.mivo"
  wait_title "$main_title - kept.mivo"
  [ "$(typed_name_in "$work/run/kept.mivo")" = "...Dusk" ] || fail "the name typed was not kept"
  close_window
  expect_exit 0
}

scenario_typed_save_writes() {
  # A saved project, a name typed into it, File > Save: the file holds the
  # name typed and the title shows no mark, since the document is what the
  # file holds.
  start_main
  file_menu a
  choose_file typed.mivo
  wait_file "$work/run/typed.mivo"
  wait_title "$main_title - typed.mivo"
  typed_into_name Dusk
  file_menu s
  press Return  # the overwrite question's first answer: overwrite
  wait_until 10 typed_named "$work/run/typed.mivo" ...Dusk ||
    fail "Save wrote the name '$(typed_name_in "$work/run/typed.mivo")'"
  wait_title "$main_title - typed.mivo"
  close_window
  expect_exit 0
}

scenario_typed_add_keeps_both() {
  # A strength typed and Add clicked: the value and the new attractor both
  # arrive. Add does not keep the focus: a digit and Enter typed next press
  # nothing.
  start_main
  add_attractor
  click 330 213  # the end of the strength field's text
  for _ in $(seq 12); do press BackSpace; done
  type_text 0.4
  click 375 42   # Add
  shot
  expect_pixel 720 123 255,196,0  # row 1 selected: two attractors
  type_text 5
  press Return
  settle
  shot
  expect_pixel 720 123 255,196,0
  expect_pixel 720 148 255,255,255  # no third row
  file_menu a
  choose_file both.mivo
  wait_file "$work/run/both.mivo"
  local points
  points=$(grep -a '^POINT' "$work/run/both.mivo" | tr -d '\r')
  [ "$(printf '%s\n' "$points" | grep -c .)" = 2 ] || fail "not two attractors: $points"
  printf '%s\n' "$points" | head -n 1 | grep -q '^POINT, ATTRACT, 255, 255, 255, 0.40000000,' ||
    fail "the first attractor lost its strength: $points"
  close_window
  expect_exit 0
}

# Waits until the recovery copy holds the name given; fails after a while.
typed_copy_named() {
  local copy
  copy=$(recovery_copies | head -n 1)
  [ -n "$copy" ] && typed_named "$(recovery_dir)/$copy" "$1"
}
typed_wait_copy_named() {
  wait_until 15 typed_copy_named "$1" ||
    fail "no recovery copy named '$1': $(ls -la "$(recovery_dir)" 2>&1)"
}

scenario_typed_kill_keeps() {
  # Typing counts as unsaved work: the periodic copy holds the name typed,
  # so kill -9 loses nothing; after SIGTERM the copy holds it too.
  start_main
  typed_into_name Dusk
  typed_wait_copy_named ...Dusk
  kill -KILL "$editor_pid"
  wait "$editor_pid" 2>/dev/null
  editor_pid=
  [ "$(typed_name_in "$(recovery_the_copy)")" = "...Dusk" ] || fail "the copy lost the name typed"
  rm -f "$(recovery_dir)"/*

  start_main
  typed_into_name Dawn
  recovery_end_by_sigterm 2
  [ "$(typed_name_in "$(recovery_the_copy)")" = "...Dawn" ] || fail "the copy lost the name typed"
}
