# End-to-end scenarios of recovery copies: an editor ended by SIGTERM, by
# its X server going away or by SIGKILL leaves its unsaved work in
# $XDG_STATE_HOME/talvoric (the scenario's own folder, set by e2e.sh), and
# the next start lists it; links planted at the editor's names, a folder
# others may write in, a user's look-alike files, two killed editors and an
# editor in another PID namespace are tried as a hostile or hurried user
# would. Sourced by e2e.sh, whose helpers they use.
#
# The edit is the Add button (main_dialog object 38 at (368, 30)): the empty
# document gets the default point. The preview shows the document's picture
# 60 px right and 40 px down in the canvas control at (368, 269). The
# question about a copy is a library alert in the middle of the window.
#
# Every helper here starts with recovery_, since all scenario files share
# one shell.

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

recovery_editor_ended() { ! recovery_editor_runs; }

# True when the copy $1 holds $2 attractors.
recovery_holds_points() { [ "$(grep -ac '^POINT' "$1")" = "$2" ]; }

# Waits at most $1 seconds (counted from the time $2, in microseconds as
# now_us tells them) for the editor to end, then collects its exit status in
# editor_rc.
recovery_wait_end() {
  local since=$2
  wait_until_us $((since + $1 * 1000000)) recovery_editor_ended ||
    fail "the editor still runs $1 s later"
  echo "ended $((($(now_us) - since) / 1000)) ms later" >&2
  wait "$editor_pid"
  editor_rc=$?
  editor_pid=
  if grep -qE 'AddressSanitizer|LeakSanitizer|runtime error' "$work/editor.log"; then
    fail "sanitizer report"
  fi
}

# The question is on the screen: its white box covers the middle of the
# window, where the main dialog has its background and the preview's frame.
# It comes once the editor has looked through the folder, after the main
# dialog was first drawn.
recovery_question_shown() {
  [ "$(live_pixel 250 300)" = 255,255,255 ] && [ "$(live_pixel 560 322)" = 255,255,255 ]
}
recovery_expect_question() {
  wait_until 15 recovery_question_shown
  shot
  expect_pixel 250 300 255,255,255
  expect_pixel 560 322 255,255,255
}

# The question is answered and the main dialog runs: its title names the
# document (an untitled one throughout here), with the unsaved mark when
# "*" is given. The question comes before the main dialog starts, so the
# title also tells that none is shown.
recovery_wait_main() {
  wait_title "$main_title - untitled${1:+ $1}"
}

# Waits until the copy of this editor holds the document after one press of
# Add: the copy's quiet second has passed and it was written.
recovery_copy_is_edit() {
  local names
  names=$(recovery_copies)
  [ -n "$names" ] && [ "$(printf '%s\n' "$names" | grep -c .)" = 1 ] &&
    cmp -s "$(recovery_dir)/$names" <(recovery_expected)
}
recovery_wait_copy_of_edit() {
  wait_until 15 recovery_copy_is_edit ||
    fail "no copy of the edit was written: $(ls -la "$(recovery_dir)" 2>&1)"
}

# True once the unsaved-changes question shows (its pale yellow at the top
# left); 3 when the editor has ended instead.
recovery_asks() {
  recovery_editor_runs || return 3
  shot
  pixel_is 20 20 255,255,200
}

scenario_recovery_sigterm_then_restore() {
  start_main
  add_attractor
  recovery_end_by_sigterm 2
  recovery_expect_copy_of_edit
  grep -q "unsaved work was kept in $(recovery_the_copy)" "$work/editor.log" ||
    fail "no word on stderr of where the work is"
  local old_copy
  old_copy=$(recovery_the_copy)
  cp "$old_copy" "$work/run/kept.mivo"
  (cd "$work/run" && ./talvoric-render kept.mivo kept.bmp) || fail "talvoric-render cannot read the copy"

  # The next start asks; Enter restores the document with its picture.
  start_main
  recovery_expect_question
  [ -f "$old_copy" ] || fail "the copy went before the answer"
  press Return
  recovery_wait_main "*"
  shot
  preview_crop restored
  local differ
  differ=$(differing "$work/restored.png" "$work/run/kept.bmp")
  [ "$differ" = 0 ] || fail "the restored preview differs from the copy's picture in $differ pixels"
  [ ! -e "$old_copy" ] || fail "the restored copy is still there"
  recovery_expect_copy_of_edit  # the editor's own copy, written at once

  # The unsaved mark came back: the close button asks instead of ending.
  close_window
  wait_until 15 recovery_asks
  recovery_editor_runs || fail "the editor ended without asking about the restored work"
  expect_pixel 20 20 255,255,200  # the question's pale yellow
}

scenario_recovery_sigterm_in_file_selector() {
  # The main thread waits in the library's file selector and does not look
  # at the signal: the editor still ends, with the work kept.
  start_main
  add_attractor
  file_menu a  # Save as...
  wait_file_selector
  shot
  # The selector's white list covers the left half, the editor's
  # background there otherwise.
  expect_pixel 200 300 255,255,255
  expect_pixel 100 450 255,255,255
  recovery_end_by_sigterm 2
  recovery_expect_copy_of_edit
}

scenario_recovery_display_lost() {
  start_main
  add_attractor
  local sent
  sent=$(now_us)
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
  start_main
  add_attractor
  recovery_wait_copy_of_edit
  kill -KILL "$editor_pid"
  wait "$editor_pid" 2>/dev/null
  editor_pid=
  recovery_expect_copy_of_edit

  # The second answer discards the copy; with nothing unsaved, the editor
  # then ends with 0 and leaves no copy.
  start_main
  recovery_expect_question
  press d
  recovery_wait_main
  [ -z "$(recovery_copies)" ] || fail "the discarded copy is still there: $(recovery_copies)"
  shot
  expect_pixel 588 329 255,255,255  # the empty canvas, white inside its frame
  close_window
  expect_exit 0
  [ -z "$(recovery_copies)" ] || fail "a copy stayed after a clean exit: $(recovery_copies)"
}

# The tag an editor of this machine gives its files: process id, start time
# in clock ticks (the 22nd field of its stat line) and the host name with
# everything but letters, digits and '-' made '_'.
recovery_host() {
  local host
  host=$(hostname 2>/dev/null | tr -d '\n' | tr -c 'A-Za-z0-9-' '_' | cut -c1-64)
  echo "${host:-unknown}"
}
recovery_tag_of() {
  echo "$1-$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f20)@$(recovery_host)"
}

# Waits at most 15 seconds for a plain file matching the glob $1 in the
# folder of the copies and prints its name.
recovery_file_there() {
  local f
  for f in "$(recovery_dir)"/$1; do
    [ -f "$f" ] && [ ! -L "$f" ] && { echo "$f"; return 0; }
  done
  return 1
}
recovery_wait_file() {
  wait_until 15 recovery_file_there "$1" ||
    fail "no file $1 appeared in $(recovery_dir): $(ls -la "$(recovery_dir)" 2>&1)"
}

# Ends the editor with SIGTERM, which it must obey within SECONDS (default
# 5) with exit status 143.
recovery_end_by_sigterm() {
  local sent
  sent=$(now_us)
  kill -TERM "$editor_pid"
  recovery_wait_end "${1:-5}" "$sent"
  [ "$editor_rc" = 143 ] || fail "exit status $editor_rc after SIGTERM, expected 143"
}

# The main dialog shows no list of copies: it runs, and the middle of the
# window is its own (the left panel's background there).
recovery_expect_no_question() {
  recovery_wait_main
  shot
  [ "$(pixel 250 300)" != 255,255,255 ] || fail "a list of copies is shown"
}

# Starts the editor when the folder of the copies is not to be used: a box
# says so as the editor starts, and the main dialog follows once it is
# closed.
recovery_start_to_box() {
  start_editor
  accept_mode
  wait_title 'CRITICAL ERROR!'
  geometry
  expect_critical_box
  close_critical_box
  wait_title "$main_title"
}

scenario_recovery_planted_links() {
  # Links planted at every name the editor is going to write, before it
  # writes any, each to a file of the user's: no write goes through them.
  # The names of earlier versions (without the machine) get links too.
  start_main
  local dir tag old suffix copy name
  dir=$(recovery_dir)
  mkdir -p "$dir" && chmod 700 "$dir"
  tag=$(recovery_tag_of "$editor_pid")
  old=${tag%@*}
  local names=()
  for suffix in .mivo .path .mivo.new .path.new .lock; do
    names+=("$tag$suffix")
  done
  names+=("$old.mivo" "$old.path" "$old.mivo.tmp$editor_pid-0" "$old.path.tmp$editor_pid-0")
  for name in "${names[@]}"; do
    printf 'the user'"'"'s file %s\n' "$name" >"$work/victim-$name"
    ln -s "$work/victim-$name" "$dir/$name"
  done
  add_attractor
  copy=$(recovery_wait_file '*.mivo') || exit 1
  cmp -s "$copy" <(recovery_expected) || fail "the copy differs from the document"
  for name in "${names[@]}"; do
    [ "$(cat "$work/victim-$name")" = "the user's file $name" ] || fail "written through $name"
  done
  recovery_end_by_sigterm

  # The next editor offers the copy it wrote, not the links; a restore
  # leaves them alone too.
  start_main
  recovery_expect_question
  press Return
  recovery_wait_main "*"
  [ ! -e "$copy" ] || fail "the restored copy is still there"
  for name in "${names[@]}"; do
    [ "$(cat "$work/victim-$name")" = "the user's file $name" ] || fail "written through $name"
  done
  for name in "$tag.mivo" "$tag.path" "$tag.mivo.new" "$tag.path.new" "$old.mivo" "$old.path"; do
    [ -L "$dir/$name" ] || fail "the link $name was removed or replaced"
  done
}

scenario_recovery_two_killed_then_list() {
  # Two editors killed one after the other: the next start lists both, and
  # either can be restored while the other stays.
  local first second
  start_main
  add_attractor
  first=$(recovery_wait_file "$editor_pid-*.mivo") || exit 1
  kill -KILL "$editor_pid"
  wait "$editor_pid" 2>/dev/null
  start_main
  recovery_expect_question
  press Escape  # later: the first copy stays
  recovery_wait_main
  add_attractor
  click 375 42
  second=$(recovery_wait_file "$editor_pid-*.mivo") || exit 1
  # Killed once the copy holds both presses.
  wait_until 15 recovery_holds_points "$second" 2 || fail "the copy does not hold both attractors"
  kill -KILL "$editor_pid"
  wait "$editor_pid" 2>/dev/null
  [ -f "$first" ] || fail "the first copy went"
  cp "$first" "$work/first.mivo"

  # The newest comes first; Down and Return restore the older one.
  start_main
  recovery_expect_question
  press_and_wait Down
  press Return
  recovery_wait_main "*"
  [ ! -e "$first" ] || fail "the restored copy is still there"
  [ -f "$second" ] || fail "the copy not chosen went too"
  local own
  own=$(recovery_wait_file "$editor_pid-*.mivo") || exit 1
  cmp -s "$own" "$work/first.mivo" || fail "the restored document is not the first copy's"

  # Ended by a signal: its own copy and the other stay; both are listed,
  # and Discard all (asked once more) removes them.
  recovery_end_by_sigterm
  [ "$(recovery_copies | grep -c .)" = 2 ] || fail "not two copies: $(recovery_copies)"
  start_main
  recovery_expect_question
  press_and_wait d  # asked once more
  press d
  recovery_wait_main
  [ -z "$(recovery_copies)" ] || fail "copies stayed after discard all: $(recovery_copies)"
  close_window
  expect_exit 0
  [ -z "$(ls -A "$(recovery_dir)")" ] || fail "files stayed after a clean exit: $(ls -A "$(recovery_dir)")"
}

scenario_recovery_foreign_folder() {
  # A folder anyone may write in, another user's when the test may make
  # one: a copy planted there is not offered, nothing is written there, and
  # the user is told once. Nothing is written while the edit waits longer
  # than its copy's quiet second: an editor beside it with a folder of its
  # own, edited later, has written its copy meanwhile.
  local dir reason
  recovery_other_server
  (cd "$work/run" && DISPLAY=":$other_display" XDG_STATE_HOME="$work/witness" exec ./talvoric) \
    >"$work/other.log" 2>&1 &
  outer_pid=$!
  dir=$(recovery_dir)
  mkdir -p "$dir"
  chmod 777 "$dir"
  reason="other users may write in it"
  if [ "$(id -u)" = 0 ] && chown nobody "$dir" 2>/dev/null; then
    reason="it belongs to another user"
  fi
  printf 'planted\r\n.\r\n320\r\n240\r\n' >"$dir/2147483647-5.mivo"
  recovery_start_to_box
  grep -q "not kept for recovery in $dir: $reason" "$work/editor.log" ||
    fail "no word on stderr about the folder"
  add_attractor
  recovery_other_main
  recovery_other_add "$work/witness/talvoric/*.mivo"
  [ "$(ls -A "$dir")" = 2147483647-5.mivo ] || fail "something was written there: $(ls -A "$dir")"
  recovery_end_by_sigterm
  [ "$(grep -c "not kept for recovery in $dir" "$work/editor.log")" = 1 ] ||
    fail "the folder was named more than once: $(cat "$work/editor.log")"
  [ "$(ls -A "$dir")" = 2147483647-5.mivo ] || fail "something was written there: $(ls -A "$dir")"
}

scenario_recovery_lookalikes_stay() {
  # Files of the user's named like the editor's, in the folder and behind a
  # folder that is a link: none is removed.
  local dir names name
  dir=$(recovery_dir)
  mkdir -p "$dir" && chmod 700 "$dir"
  names="2147483647-5.mivo.bak 2147483647-5.mivo~ 2147483646-1.txt 2147483647-5.mivo.tmp1-0"
  for name in $names; do echo "the user's" >"$dir/$name"; done
  start_main
  recovery_expect_no_question
  close_window
  expect_exit 0
  for name in $names; do [ -f "$dir/$name" ] || fail "$name was removed"; done

  mv "$dir" "$work/elsewhere"
  echo "the user's" >"$work/elsewhere/2147483647-5.mivo"
  ln -s "$work/elsewhere" "$dir"
  recovery_start_to_box
  grep -q "not kept for recovery in $dir: it is a symbolic link" "$work/editor.log" ||
    fail "no word on stderr about the link"
  close_window
  expect_exit 0
  for name in $names 2147483647-5.mivo; do
    [ -f "$work/elsewhere/$name" ] || fail "$name behind the link was removed"
  done
}

# An editor driven blind on an X server of its own, display other_display
# (process other_pid): beside the scenario's editor, it would be taken for
# it. Its looks are screen probes of their own; it and its server go with
# the scenario (the editor's process in outer_pid).
recovery_other_server() {
  local server_pid server_display
  # Not local: the exit trap needs them.
  other_pid=
  outer_pid=
  trap 'stop_pid "$outer_pid"; stop_pid "$other_pid"; cleanup' EXIT
  start_free_server 400 520 $((400 + $$ % 100)) 1024x768x24 "$work/other-display" \
    "$work/other-xvfb.log" || fail "the second X server did not start: $(cat "$work/other-xvfb.log")"
  other_pid=$server_pid
  other_display=$server_display
}
recovery_other_probe() { DISPLAY=":$other_display" timeout 30 "$probe" "$@"; }
recovery_other_xdotool() { DISPLAY=":$other_display" timeout 10 xdotool "$@"; }

# True once the window of the editor on the second server has the title $1
# (or $1 followed by " - " and more); 3 when the editor has ended.
recovery_other_titled() {
  local id title
  running "$outer_pid" || return 3
  id=$(recovery_other_probe window talvoric) || return 1
  title=$(recovery_other_probe title "$id") || return 1
  [ "$title" = "$1" ] || [[ $title == "$1 - "* ]]
}

# True once the editor on the second server has put the pointer at its
# window's corner (the server's), as its main dialog starts.
recovery_other_pointer_home() {
  running "$outer_pid" || return 3
  [ "$(recovery_other_probe pointer)" = "0 0" ]
}

# As start_main, for the editor on the second server: the mode taken, its
# main dialog running with an untitled document and the pointer put in its
# place.
recovery_other_main() {
  local id
  wait_until 30 recovery_other_titled "$selector_title" || fail "no mode selector on the second server"
  recovery_other_probe settle 300 10000 >/dev/null || fail "the second server's screen does not settle"
  id=$(recovery_other_probe window talvoric) || fail "no window on the second server"
  recovery_other_xdotool windowfocus --sync "$id" keydown Return sleep 0.05 keyup Return ||
    fail "cannot press Return on the second server"
  wait_until 30 recovery_other_titled "$main_title - untitled" ||
    fail "no main dialog on the second server: $(cat "$work/other.log")"
  wait_until 30 recovery_other_pointer_home || fail "the second server's pointer stays elsewhere"
}

# Presses Add in the editor on the second server (its window at the
# server's corner) until a copy matching the glob $1 shows that the press
# came through. The button goes down once the editor has drawn its pointer
# on it, and comes up once it is drawn pressed.
recovery_other_add() {
  local x hash
  for x in 375 380 385; do
    hash=$(recovery_other_probe hash)
    recovery_other_xdotool mousemove "$x" 42 || fail "cannot move on the second server"
    recovery_other_probe settle 200 5000 "$hash" >/dev/null
    hash=$(recovery_other_probe hash)
    recovery_other_xdotool mousedown 1 || fail "cannot press on the second server"
    recovery_other_probe settle 0 500 "$hash" >/dev/null
    recovery_other_xdotool mouseup 1 || fail "cannot release on the second server"
    wait_until 10 compgen -G "$1" >/dev/null && return 0
  done
  fail "no copy $1 after pressing Add on the second server"
}

scenario_recovery_other_pid_namespace() {
  # An editor in a PID namespace of its own (as in a container) is process 1
  # there: here that id is another process's, but its copy is still its own
  # until it ends. It runs on an X server of its own, driven blind.
  unshare --pid --fork --mount-proc true 2>/dev/null || {
    echo "SKIP [$scenario]: this machine does not let a test make a PID namespace" >&2
    exit 77
  }
  local inner_pid copy
  recovery_other_server
  (cd "$work/run" && DISPLAY=":$other_display" exec unshare --pid --fork --mount-proc --kill-child \
    ./talvoric) >"$work/other.log" 2>&1 &
  outer_pid=$!
  recovery_other_main
  recovery_other_add "$(recovery_dir)/1-*.mivo"
  copy=$(recovery_wait_file '1-*.mivo') || exit 1
  inner_pid=$(pgrep -P "$outer_pid" | head -1)
  [ -n "$inner_pid" ] || fail "no editor inside the namespace"

  # Another editor here: the copy is not offered, and stays.
  start_main
  recovery_expect_no_question
  close_window
  expect_exit 0
  [ -f "$copy" ] || fail "the running editor's copy was removed"
  cp "$copy" "$work/inner.mivo"

  # Killed: the next start offers its copy, and restores it.
  kill -KILL "$inner_pid"
  wait "$outer_pid" 2>/dev/null
  kill "$other_pid"
  wait "$other_pid" 2>/dev/null
  start_main
  recovery_expect_question
  press Return
  recovery_wait_main "*"
  [ ! -e "$copy" ] || fail "the restored copy is still there"
  local own
  own=$(recovery_wait_file "$editor_pid-*.mivo") || exit 1
  cmp -s "$own" "$work/inner.mivo" || fail "the restored document is not the one of the ended editor"
}

scenario_recovery_restore_lines_left_out() {
  # A copy with a line this version cannot read (a newer version's type):
  # the restore says so with the open flow's box and keeps the copy.
  local dir copy
  dir=$(recovery_dir)
  mkdir -p "$dir" && chmod 700 "$dir"
  copy="$dir/2147483647-5.mivo"
  { recovery_expected; printf 'SPIRAL,ATTRACT,1,2,3,0.5\r\n'; } >"$copy"
  cp "$copy" "$work/kept.mivo"
  start_main
  recovery_expect_question
  press Return
  wait_title 'CRITICAL ERROR!'
  expect_critical_box
  close_critical_box
  wait_title "$main_title"
  cmp -s "$copy" "$work/kept.mivo" || fail "the copy with the unknown line was not kept as it was"
  cmp -s "$(recovery_wait_file "$editor_pid-*.mivo")" <(recovery_expected) ||
    fail "the editor's own copy is not the document restored without the line"
  recovery_end_by_sigterm
  # Both are offered at the next start.
  [ "$(recovery_copies | grep -c .)" = 2 ] || fail "not two copies: $(recovery_copies)"
}
