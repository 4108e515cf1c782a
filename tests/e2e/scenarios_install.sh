# End-to-end scenarios of the installed editor: the build installed into a
# prefix with cmake --install and started from a folder that holds none of
# its files, as a desktop menu or a file manager starts it. Sourced by
# e2e.sh, whose helpers they use; helpers here start with install_.

# Installs the editor's files (not the generator library) into
# $work/prefix; the build folder is the run folder's parent.
install_prefix() {
  local build
  build=$(cd "$run_src/.." && pwd)
  cmake --install "$build" --prefix "$work/prefix" --component talvoric >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"
  [ -x "$work/prefix/bin/talvoric" ] || fail "no installed talvoric"
}

# Starts the installed editor in folder $1 with the arguments that follow.
install_start_editor() {
  local folder=$1
  shift
  (cd "$folder" && exec "$work/prefix/bin/talvoric" "$@") >"$work/editor.log" 2>&1 &
  editor_pid=$!
}

scenario_install_open_argument() {
  # The project named (relative to the folder it starts in) is open when the
  # main dialog appears: the preview shows exactly talvoric-render's picture
  # of it, and nothing is unsaved.
  install_prefix
  mkdir -p "$work/projects" "$work/elsewhere"
  cp "$here/../../examples/sky.mivo" "$work/projects/sky.mivo"
  install_start_editor "$work/elsewhere" ../projects/sky.mivo
  wait_title "$selector_title"
  press Return
  wait_title "$main_title"
  geometry
  shot
  # The 320 x 240 picture sits at (428, 309) in the canvas control.
  convert "$work/shot.png" -crop "320x240+$((428 + X))+$((309 + Y))" +repage "$work/preview.png" ||
    fail "cannot crop the preview"
  (cd "$work/elsewhere" && "$work/prefix/bin/talvoric-render" ../projects/sky.mivo "$work/expected.png") ||
    fail "the installed talvoric-render failed"
  local differing
  differing=$(compare -metric AE "$work/preview.png" "$work/expected.png" null: 2>&1 | cut -d' ' -f1)
  [ "$differing" = 0 ] || fail "the preview differs from talvoric-render's picture in $differing pixels"
  timeout 10 "$send_close" "$(window_id)" || fail "cannot send the close request"
  expect_exit 0
}

scenario_install_data_missing() {
  # Without the installed data file the box appears, the editor ends with
  # -8, and stderr names the three places searched.
  install_prefix
  rm "$work/prefix/share/talvoric/mivodata.dat"
  mkdir -p "$work/elsewhere"
  install_start_editor "$work/elsewhere"
  wait_title "$selector_title"
  press Return
  expect_error_box 248
  local place
  for place in "$work/elsewhere/" "$work/prefix/bin/" "$work/prefix/share/talvoric/"; do
    grep -qxF "  $place" "$work/editor.log" || fail "stderr does not name $place"
  done
}
