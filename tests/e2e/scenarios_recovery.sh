# End-to-end scenarios of recovery copies: an editor ended by SIGTERM, by
# its X server going away or by SIGKILL leaves its unsaved work in
# $XDG_STATE_HOME/talvoric (the scenario's own folder, set by e2e.sh), and
# the next start offers it back. Sourced by e2e.sh, whose helpers they use.
#
# The edit is the Add button (main_dialog object 38 at (368, 30)): the empty
# document gets the default point. The preview shows the document's picture
# 60 px right and 40 px down in the canvas control at (368, 269). The
# question about a copy is a library alert in the middle of the window.
#
# Every helper here starts with recovery_, since all scenario files share
# one shell; the start and the Add press are the files_ helpers of
# scenarios_files.sh.

recovery_dir() { echo "$XDG_STATE_HOME/talvoric"; }

# The project file of the empty document after one press of Add.
recovery_expected() {
  printf '\xef\xbb\xbf...\r\n...\r\n320\r\n240\r\n'
  printf 'POINT, ATTRACT, 255, 255, 255, 1.00000000, 1.00000000, 0.50000000, 0.50000000, 0.10000000\r\n'
}

# The copies in the folder, one name a line.
recovery_copies() {
  (cd "$(recovery_dir)" 2>/dev/null && ls -- *.mivo 2>/dev/null)
}

# The single copy in the folder; fails when there is none or more than one.
recovery_the_copy() {
  local names count
  names=$(recovery_copies)
  count=$(printf '%s' "$names" | grep -c .)
  [ "$count" = 1 ] || fail "$count recovery copies, expected one: $(ls -la "$(recovery_dir)" 2>&1)"
  echo "$(recovery_dir)/$names"
}

recovery_expect_copy_of_edit() {
  local copy
  copy=$(recovery_the_copy)
  cmp -s "$copy" <(recovery_expected) || fail "the copy differs from the document: $(od -c "$copy" | head)"
}

# True while the editor process runs (a process that has ended but was not
# waited for yet counts as ended).
recovery_editor_runs() {
  local state
  state=$(sed 's/.*) //' "/proc/$editor_pid/stat" 2>/dev/null | cut -d' ' -f1)
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# Waits at most $1 seconds (counted from the nanosecond time $2) for the
# editor to end, then collects its exit status in editor_rc.
recovery_wait_end() {
  local limit_ns=$(($1 * 1000000000)) since=$2 now
  while recovery_editor_runs; do
    now=$(date +%s%N)
    [ $((now - since)) -le "$limit_ns" ] || fail "the editor still runs $1 s later"
    sleep 0.02
  done
  now=$(date +%s%N)
  echo "ended $(((now - since) / 1000000)) ms later" >&2
  wait "$editor_pid"
  editor_rc=$?
  editor_pid=
  if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error' "$work/editor.log"; then
    fail "sanitizer report"
  fi
}

# The picture in the preview of the last screenshot, as $work/NAME.png.
recovery_preview() {
  convert "$work/shot.png" -crop "320x240+$((428 + X))+$((309 + Y))" +repage "$work/$1.png" ||
    fail "cannot crop the preview"
}

# The question is on the screen: its white box covers the middle of the
# window, where the main dialog has its background and the preview's frame.
recovery_expect_question() {
  shot
  expect_pixel 250 300 255,255,255
  expect_pixel 560 322 255,255,255
}

scenario_recovery_sigterm_then_restore() {
  files_start
  files_add_attractor
  local sent
  sent=$(date +%s%N)
  kill -TERM "$editor_pid"
  recovery_wait_end 2 "$sent"
  [ "$editor_rc" = 143 ] || fail "exit status $editor_rc after SIGTERM, expected 143"
  recovery_expect_copy_of_edit
  grep -q "unsaved work was kept in $(recovery_the_copy)" "$work/editor.log" ||
    fail "no word on stderr of where the work is"
  local old_copy
  old_copy=$(recovery_the_copy)
  cp "$old_copy" "$work/run/kept.mivo"
  (cd "$work/run" && ./talvoric-render kept.mivo kept.bmp) || fail "talvoric-render cannot read the copy"

  # The next start asks; Enter restores the document with its picture.
  files_start
  sleep 1
  recovery_expect_question
  [ -f "$old_copy" ] || fail "the copy went before the answer"
  press Return
  sleep 2
  shot
  recovery_preview restored
  local differ
  differ=$(compare -metric AE "$work/restored.png" "$work/run/kept.bmp" null: 2>&1 | cut -d' ' -f1)
  [ "$differ" = 0 ] || fail "the restored preview differs from the copy's picture in $differ pixels"
  [ ! -e "$old_copy" ] || fail "the restored copy is still there"
  recovery_expect_copy_of_edit  # the editor's own copy, written at once

  # The unsaved mark came back: the close button asks instead of ending.
  timeout 10 "$send_close" "$(window_id)" || fail "cannot send the close request"
  sleep 2
  recovery_editor_runs || fail "the editor ended without asking about the restored work"
  shot
  expect_pixel 20 20 255,255,200  # the question's pale yellow
}

scenario_recovery_sigterm_in_file_selector() {
  # The main thread waits in the library's file selector and does not look
  # at the signal: the editor still ends, with the work kept.
  files_start
  files_add_attractor
  press alt+f
  sleep 0.5
  press a  # Save as...
  sleep 1.5
  shot
  # The selector's white list covers the left half, the editor's
  # background there otherwise.
  expect_pixel 200 300 255,255,255
  expect_pixel 100 450 255,255,255
  local sent
  sent=$(date +%s%N)
  kill -TERM "$editor_pid"
  recovery_wait_end 2 "$sent"
  [ "$editor_rc" = 143 ] || fail "exit status $editor_rc after SIGTERM, expected 143"
  recovery_expect_copy_of_edit
}

scenario_recovery_display_lost() {
  files_start
  files_add_attractor
  local sent
  sent=$(date +%s%N)
  kill -KILL "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
  recovery_wait_end 5 "$sent"
  [ "$editor_rc" != 0 ] || fail "exit status 0 after the display went away"
  grep -q "connection to the X display was lost" "$work/editor.log" ||
    fail "no message about the lost display"
  recovery_expect_copy_of_edit
}

scenario_recovery_sigkill_then_discard() {
  files_start
  files_add_attractor
  sleep 6
  kill -KILL "$editor_pid"
  wait "$editor_pid" 2>/dev/null
  editor_pid=
  recovery_expect_copy_of_edit

  # The second answer discards the copy; with nothing unsaved, the editor
  # then ends with 0 and leaves no copy.
  files_start
  sleep 1
  recovery_expect_question
  press d
  sleep 2
  [ -z "$(recovery_copies)" ] || fail "the discarded copy is still there: $(recovery_copies)"
  shot
  expect_pixel 588 329 255,255,255  # the empty canvas, white inside its frame
  timeout 10 "$send_close" "$(window_id)" || fail "cannot send the close request"
  expect_exit 0
  [ -z "$(recovery_copies)" ] || fail "a copy stayed after a clean exit: $(recovery_copies)"
}
