# End-to-end scenarios of the installed editor: the build installed into a
# prefix with cmake --install and started from a folder that holds none of
# its files, as a desktop menu or a file manager starts it. Sourced by
# e2e.sh, whose helpers they use; helpers here start with install_.

# Installs the editor's files (not the generator library) into
# $work/prefix; the build folder is the run folder's parent. The editor the
# scenario starts is then the installed one, in the folder $work/elsewhere,
# which holds none of its files.
install_prefix() {
  local build
  build=$(cd "$run_src/.." && pwd)
  cmake --install "$build" --prefix "$work/prefix" --component talvoric >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"
  [ -x "$work/prefix/bin/talvoric" ] || fail "no installed talvoric"
  mkdir -p "$work/elsewhere"
  editor_program="$work/prefix/bin/talvoric"
  editor_folder="$work/elsewhere"
}

scenario_install_open_argument() {
  # The project named (relative to the folder it starts in) is open when the
  # main dialog appears: the preview shows exactly talvoric-render's picture
  # of it, and nothing is unsaved.
  install_prefix
  mkdir -p "$work/projects"
  cp "$here/../../examples/sky.mivo" "$work/projects/sky.mivo"
  start_main ../projects/sky.mivo
  shot
  preview_crop preview
  (cd "$work/elsewhere" && "$work/prefix/bin/talvoric-render" ../projects/sky.mivo "$work/expected.png") ||
    fail "the installed talvoric-render failed"
  local differ
  differ=$(differing "$work/preview.png" "$work/expected.png")
  [ "$differ" = 0 ] || fail "the preview differs from talvoric-render's picture in $differ pixels"
  close_window
  expect_exit 0
}

scenario_install_data_missing() {
  # Without the installed data file the box appears, the editor ends with
  # -8, and stderr names the three places searched.
  install_prefix
  rm "$work/prefix/share/talvoric/mivodata.dat"
  start_editor
  accept_mode
  expect_error_box 248
  local place
  for place in "$work/elsewhere/" "$work/prefix/bin/" "$work/prefix/share/talvoric/"; do
    grep -qxF "  $place" "$work/editor.log" || fail "stderr does not name $place"
  done
}
