# The editor on a desktop: the window's class, icon and UTF-8 title as the
# window system sees them, the settings it remembers from one run to the
# next (also for the installed editor, started in German), where File > Open
# starts, the About box and Enter, and the words it has without a display.
# Sourced by e2e.sh, whose helpers they use; helpers here start with
# desktop_.

desktop_settings() { cat "$XDG_CONFIG_HOME/talvoric/settings" 2>/dev/null; }

# One property of the editor's window as xprop prints it, without its type.
desktop_property() {
  # Texts in UTF-8 as the window has them, whatever the user's locale.
  LC_ALL=C.UTF-8 timeout 10 xprop -notype -id "$(window_id)" "$@" || fail "xprop cannot read the window"
}

# The class, the title as typed and the icons the build drew: a dock groups
# the window under the desktop entry (StartupWMClass=talvoric) and shows its
# icon, and a project "grün €.mivo" is named so in the title.
scenario_desktop_window_identity() {
  local name='grün €.mivo'
  cp "$here/../../examples/sky.mivo" "$work/run/$name"
  start_main "$name"
  local class title
  class=$(desktop_property WM_CLASS)
  [ "$class" = 'WM_CLASS = "talvoric", "talvoric"' ] || fail "the class is: $class"
  title=$(desktop_property _NET_WM_NAME)
  [ "$title" = "_NET_WM_NAME = \"$main_title - $name\"" ] || fail "the UTF-8 title is: $title"
  title=$(desktop_property WM_NAME)
  [ "$title" = "WM_NAME = \"$main_title - $name\"" ] || fail "the old-style title is: $title"
  # The unsaved mark reaches the UTF-8 title too.
  click 103 30
  type_text x
  press Return
  wait_until 10 desktop_title_is "$main_title - $name *" ||
    fail "the title did not show the mark: $(desktop_property _NET_WM_NAME)"

  # _NET_WM_ICON: width, height and the pixels of each picture in turn;
  # each is talvoric-render's picture of the desktop icon's project.
  local icon
  icon=$(desktop_property -f _NET_WM_ICON 32c _NET_WM_ICON)
  icon=${icon#_NET_WM_ICON = }
  local -a values
  IFS=', ' read -r -a values <<<"$icon"
  local at=0 size expected sizes=
  while [ "$at" -lt "${#values[@]}" ]; do
    size=${values[$at]}
    [ "${values[$((at + 1))]}" = "$size" ] || fail "an icon of ${size}x${values[$((at + 1))]}"
    sizes="$sizes $size"
    (cd "$work/run" && ./talvoric-render "$here/../../data/icon.mivo" "$work/icon.bmp" \
      --size "${size}x${size}") || fail "talvoric-render cannot draw the icon"
    expected=$(convert "$work/icon.bmp" -depth 8 rgb:- | od -An -v -tu1 |
      awk '{ for (i = 1; i <= NF; i++) { c[n % 3] = $i; n++
             if (n % 3 == 0) printf "%.0f ", 4278190080 + c[0] * 65536 + c[1] * 256 + c[2] } }')
    [ "${values[*]:$((at + 2)):$((size * size))} " = "$expected" ] ||
      fail "the ${size}x${size} window icon is not the icon project's picture"
    at=$((at + 2 + size * size))
  done
  [ "$sizes" = " 16 32 48 64" ] || fail "the window's icons are of the sizes$sizes"
  close_discarding
}
desktop_title_is() { [ "$(desktop_property _NET_WM_NAME)" = "_NET_WM_NAME = \"$1\"" ]; }

# The installed editor, started in German with a project as a file manager
# starts it: the menus speak German, the project goes to Open recent, and
# the automatic-render switch and the list are in the settings file, which
# the next start (in English now: no language file was loaded, so the
# language follows the locale) reads again.
scenario_desktop_settings_survive_a_restart() {
  install_prefix
  mkdir -p "$work/projects"
  cp "$here/../../examples/sky.mivo" "$work/projects/sky.mivo"
  start_main
  loop_park_pointer
  shot
  local english
  english=$(menu_bar_end)
  close_window
  expect_exit 0
  [ -e "$XDG_CONFIG_HOME/talvoric/settings" ] && fail "the settings were written without a change"

  LANG=de_DE.UTF-8 LC_MESSAGES='' start_main ../projects/sky.mivo
  wait_title "$main_title - sky.mivo"
  loop_park_pointer
  shot
  # "Datei Optionen Info" is two letters longer than "File Options Info".
  [ "$(menu_bar_end)" = $((english + 16)) ] ||
    fail "the menu bar ends at $(menu_bar_end), not as the German words do ($((english + 16)))"
  desktop_settings | grep -qxF "recent=$work/projects/sky.mivo" ||
    fail "the opened project is not in the settings: $(desktop_settings)"
  # Optionen > Automatisch berechnen.
  press_and_wait alt+o
  press_and_wait a
  wait_until 10 desktop_settings_have auto_render=off ||
    fail "the switch is not in the settings: $(desktop_settings)"
  close_window
  expect_exit 0

  LC_MESSAGES=C start_main
  loop_park_pointer
  shot
  [ "$(menu_bar_end)" = "$english" ] || fail "the second start is not in English"
  # File > Open recent > 1.
  press_and_wait alt+f
  press_and_wait r
  press 1
  wait_title "$main_title - sky.mivo"
  desktop_settings | grep -qx 'auto_render=off' || fail "the switch was lost: $(desktop_settings)"
  desktop_settings | grep -qxF "recent=$work/projects/sky.mivo" || fail "the list was lost"
  [ "$(desktop_settings | grep -c '^recent=')" = 1 ] || fail "the project is listed twice"
  close_window
  expect_exit 0
  grep -q 'settings' "$work/editor.log" && fail "a word about the settings on stderr: $(cat "$work/editor.log")"
  return 0
}
desktop_settings_have() { desktop_settings | grep -qx "$1"; }

# Opens a project by the name typed into File > Open's selector, whose field
# holds the folder it starts in: the name opens only where that folder has
# it.
desktop_open_by_name() {
  file_menu o
  choose_file "$1"
  wait_title "$main_title - $1"
}

# Where File > Open starts: in the folder of the project named on the
# command line; else where it was last used; else in the current folder
# when that holds projects and may be written; else in the home folder.
scenario_desktop_open_starts_where_it_should() {
  mkdir -p "$work/home" "$work/projects" "$work/named"
  local p
  for p in home/h projects/p named/n named/m; do
    cp "$here/../../examples/sky.mivo" "$work/$p.mivo"
  done

  # The run folder holds no project: the home folder.
  HOME="$work/home" start_main
  desktop_open_by_name h.mivo
  close_window
  expect_exit 0

  # Started in a folder with projects (and no folder remembered yet, in
  # settings of their own): there.
  editor_folder="$work/projects"
  editor_program="$work/run/talvoric"
  XDG_CONFIG_HOME="$work/config-projects" HOME="$work/home" start_main
  desktop_open_by_name p.mivo
  close_window
  expect_exit 0

  # Started in the run folder again, with those settings: where Open was
  # last used.
  editor_folder="$work/run"
  editor_program=./talvoric
  XDG_CONFIG_HOME="$work/config-projects" HOME="$work/home" start_main
  desktop_open_by_name p.mivo
  close_window
  expect_exit 0

  # With a project named: its folder, whatever is remembered. (The field
  # holds the project's own name there: it gives way to the one typed.)
  XDG_CONFIG_HOME="$work/config-projects" HOME="$work/home" start_main "$work/named/n.mivo"
  file_menu o
  wait_file_selector
  local i
  for i in 1 2 3 4 5 6; do press BackSpace; done
  choose_file m.mivo
  wait_title "$main_title - m.mivo"
  close_window
  expect_exit 0
}

# The About box closes on Enter, as on its OK button.
scenario_desktop_about_closes_on_enter() {
  start_main
  loop_park_pointer
  menu_item 130 1
  wait_colour 0,0,72 1000
  press Return
  wait_colour 0,0,72 0 0
  expect_running
  close_window
  expect_exit 0
}

# Without a display, or with one that cannot be reached, one line on stderr
# says so and the editor ends with 255, at once.
scenario_desktop_no_display() {
  local n
  for n in $(seq 450 499); do
    display_in_use "$n" || break
  done
  local display out
  for display in unset "" ":$n"; do
    if [ "$display" = unset ]; then
      (cd "$work/run" && exec env -u DISPLAY timeout 20 ./talvoric) >"$work/out" 2>"$work/err"
    else
      (cd "$work/run" && DISPLAY=$display exec timeout 20 ./talvoric) >"$work/out" 2>"$work/err"
    fi
    local status=$?
    [ "$status" = 255 ] || fail "DISPLAY $display: exit status $status"
    [ -s "$work/out" ] && fail "DISPLAY $display: something on stdout"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "DISPLAY $display: stderr is not one line: $(cat "$work/err")"
    if [ "$display" = ":$n" ]; then
      grep -qF "talvoric: cannot open the X display \":$n\"" "$work/err" || fail "stderr: $(cat "$work/err")"
    else
      grep -qF 'talvoric: no X display to open: DISPLAY is not set' "$work/err" ||
        fail "stderr: $(cat "$work/err")"
    fi
  done
}
