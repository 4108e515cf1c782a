# End-to-end scenarios of the file menu: project files, image export and
# generator-code export. Sourced by e2e.sh, whose helpers they use.
#
# Geometry of an 800 x 600 window with the library's 8-pixel font: the Add
# button (main_dialog object 38) starts at (368, 30); the canvas control
# (object 51) covers (368, 269) to (767, 568); the library's file selector
# opens with the focus in its name field; secondary dialogs and the
# unsaved-changes question open at (16, 16), its first button (save) just
# below its two text lines; critical boxes cover the rows around the middle
# of the screen, red at the top row 276.

# The canvas control of the last screenshot, saved as $work/NAME.png.
files_canvas() { keep_area 368 269 400 300 "$1"; }

scenario_files_round_trip() {
  # A gradient is saved, a new document replaces it, and opening the file
  # shows the same picture again.
  start_main
  shot
  files_canvas empty
  add_attractor
  shot
  files_canvas gradient
  [ "$(differing "$work/empty.png" "$work/gradient.png")" -gt 1000 ] ||
    fail "adding an attractor did not change the preview"

  file_menu a  # Save as...
  choose_file round.mivo
  wait_file "$work/run/round.mivo"
  head -c 3 "$work/run/round.mivo" | od -An -tx1 | grep -q 'ef bb bf' || fail "no byte-order mark"

  file_menu n  # New
  shot
  files_canvas new
  [ "$(differing "$work/empty.png" "$work/new.png")" = 0 ] ||
    fail "the new document does not show the empty canvas"

  file_menu o  # Open...
  choose_file round.mivo
  shot
  files_canvas opened
  [ "$(differing "$work/gradient.png" "$work/opened.png")" = 0 ] ||
    fail "the opened project does not show the saved picture"

  # Nothing is unsaved after opening: the close button ends the editor.
  close_window
  expect_exit 0
}

scenario_files_save_as_wrong_extension() {
  # A name with another extension is refused with the box; nothing is
  # written, and the editor keeps running with its changes.
  start_main
  add_attractor
  file_menu a
  choose_file wrong.txt
  expect_critical_box
  close_critical_box
  [ -z "$(cd "$work/run" && ls | grep -i wrong)" ] || fail "something was written: $(ls "$work/run")"

  # The changes are still unsaved: closing asks the question (pale yellow);
  # a second close press while the question is shown discards and ends.
  close_discarding
}

scenario_files_exit_save() {
  # Closing with unsaved changes asks the question; choosing to save runs the
  # save flow (a new document has no name yet, so the selector asks for one)
  # and the file is written before the editor ends.
  start_main
  add_attractor
  close_window
  wait_colour 255,255,200 1001  # the unsaved-changes question
  click 22 44  # the question's save button, its first button
  choose_file saved.mivo
  expect_exit 0
  [ -s "$work/run/saved.mivo" ] || fail "the project was not written"
  (cd "$work/run" && ./talvoric-render saved.mivo check.bmp) || fail "the saved project does not load"
  grep -ac '^POINT' "$work/run/saved.mivo" | grep -qx 1 || fail "the saved project lacks its attractor"
}

# The image size dialog answered with 100 x 75: its width field has the
# focus and holds the document's width.
files_size_100x75() {
  press BackSpace
  press BackSpace
  press BackSpace
  type_text 100
  press Tab
  press BackSpace
  press BackSpace
  press BackSpace
  type_text 75
  press Tab
  press Return  # OK
}

# One image export at 100 x 75.
files_export_image() {
  local letter=$1 name=$2
  file_menu "$letter"
  files_size_100x75
  choose_file "$name"
  wait_file "$work/run/$name"
}

scenario_files_export_images() {
  # BMP, PCX and TGA at a size other than the canvas hold exactly the picture
  # that talvoric-render makes of the saved project at that size.
  start_main
  add_attractor
  file_menu a
  choose_file g.mivo
  wait_file "$work/run/g.mivo"

  files_export_image b pic.bmp
  files_export_image p pic.pcx
  files_export_image t pic.tga
  for ext in bmp pcx tga; do
    (cd "$work/run" && ./talvoric-render g.mivo "ref.$ext" --size 100x75) ||
      fail "talvoric-render failed for $ext"
    [ "$(identify -format '%wx%h' "$work/run/pic.$ext")" = 100x75 ] ||
      fail "pic.$ext is $(identify -format '%wx%h' "$work/run/pic.$ext")"
    [ "$(differing "$work/run/pic.$ext" "$work/run/ref.$ext")" = 0 ] ||
      fail "pic.$ext differs from talvoric-render's picture"
    [ "$(convert "$work/run/pic.$ext" -format '%[opaque]' info:)" = true ] ||
      fail "pic.$ext is not opaque"
  done

  close_window
  expect_exit 0
}

scenario_files_export_png() {
  # File > Export PNG at 100 x 75 with 16 bits a channel holds, sample for
  # sample, what talvoric-render --depth 16 makes of the saved project.
  start_main
  add_attractor
  file_menu a
  choose_file g.mivo
  wait_file "$work/run/g.mivo"

  file_menu g
  files_size_100x75  # the depth chooser follows, its list in the focus
  press_and_wait Down
  press_and_wait Down  # the third row: 16 bits a channel
  press_and_wait Tab   # to OK
  press Return
  choose_file deep.png
  wait_file "$work/run/deep.png"
  (cd "$work/run" && ./talvoric-render g.mivo ref16.png --size 100x75 --depth 16) ||
    fail "talvoric-render failed"
  [ "$(identify -format '%wx%h %z' "$work/run/deep.png")" = "100x75 16" ] ||
    fail "deep.png is $(identify -format '%wx%h %z' "$work/run/deep.png")"
  [ "$(differing "$work/run/deep.png" "$work/run/ref16.png")" = 0 ] ||
    fail "deep.png differs from talvoric-render's 16-bit picture"

  close_window
  expect_exit 0
}

scenario_files_export_code() {
  # The name "3d gradient!" becomes the identifier _3d_gradient_.
  start_main
  add_attractor
  file_menu c
  type_text '3d gradient!'
  press Tab     # from the name field to OK
  press Return
  choose_file gen.cpp
  wait_file "$work/run/gen.cpp"
  local f="$work/run/gen.cpp"
  [ "$(sed -n 1p "$f")" = '// START of exported gradient generator code' ] || fail "first line: $(sed -n 1p "$f")"
  [ "$(sed -n 2p "$f")" = 'GRADIENT_GEN _3d_gradient_;' ] || fail "second line: $(sed -n 2p "$f")"
  [ "$(sed -n 3p "$f")" = '_3d_gradient_.set_w(320);' ] || fail "third line: $(sed -n 3p "$f")"
  [ "$(sed -n 4p "$f")" = '_3d_gradient_.set_h(240);' ] || fail "fourth line: $(sed -n 4p "$f")"
  sed -n 5p "$f" | grep -q '^_3d_gradient_\.add_ca("POINT.*");$' || fail "fifth line: $(sed -n 5p "$f")"
  [ "$(sed -n 6p "$f")" = '// END of exported gradient generator code' ] || fail "last line: $(sed -n 6p "$f")"
  [ "$(wc -l <"$f")" = 6 ] || fail "$(wc -l <"$f") lines"

  # Exporting code saves nothing: the changes are still unsaved.
  close_discarding
}

scenario_files_open_huge_canvas() {
  # A project whose size lines say 2000000000 x 2000000000 opens without a
  # box; the canvas control shows no picture (white where the empty canvas
  # would have its frame and diagonals), the editor stays small, and
  # nothing is unsaved afterwards.
  printf '\xef\xbb\xbfhuge\r\ncanvas\r\n2000000000\r\n2000000000\r\n%s\r\n' \
    'POINT,ATTRACT, 255,255,255, 1.0,1.0, 0.5,0.5, 0.1' >"$work/run/huge.mivo"
  start_main
  file_menu o
  choose_file huge.mivo
  shot
  [ "$(pixel 5 276)" != 255,0,0 ] || fail "a box appeared"
  for p in "747 400" "600 548" "588 429" "438 429" "588 329"; do
    expect_pixel $p 255,255,255
  done
  kill -0 "$editor_pid" 2>/dev/null || fail "the editor ended"
  local peak
  peak=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$editor_pid/status")
  [ -n "$peak" ] && [ "$peak" -lt 1048576 ] || fail "the editor took ${peak:-?} kB at its peak"
  close_window
  expect_exit 0
}
