#!/usr/bin/env bash
# The installed editor: what cmake --install puts under a prefix, and the
# Debian package that cpack makes of the same files.
#
#   install_tests.sh layout BUILD_DIR SOURCE_DIR
#   install_tests.sh deb BUILD_DIR SOURCE_DIR
#
# Both work in a temporary folder of their own and leave the build folder as
# it was (cpack writes its package and its staging folder there too).
set -uo pipefail

what=$1
build=$(cd "$2" && pwd)
src=$(cd "$3" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/talvoric-install-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL [install.$what]: $*" >&2
  exit 1
}

# Every file of the editor's own install, relative to the prefix (or to the
# package's /usr).
editor_files() {
  cat <<'LIST'
bin/talvoric
bin/talvoric-render
share/applications/talvoric.desktop
share/icons/hicolor/128x128/apps/talvoric.png
share/icons/hicolor/16x16/apps/talvoric.png
share/icons/hicolor/24x24/apps/talvoric.png
share/icons/hicolor/256x256/apps/talvoric.png
share/icons/hicolor/32x32/apps/talvoric.png
share/icons/hicolor/48x48/apps/talvoric.png
share/icons/hicolor/64x64/apps/talvoric.png
share/man/man1/talvoric-render.1
share/man/man1/talvoric.1
share/mime/packages/talvoric.xml
share/talvoric/default.sarnix_lang
share/talvoric/deutsch.sarnix_lang
share/talvoric/mivodata.dat
LIST
}

# The generator library's files, installed as before.
generator_files() {
  cat <<'LIST'
include/talvoric/gradient_gen.h
lib/libtalvoric-gen.a
lib/pkgconfig/talvoric-gen.pc
LIST
}

# The files under a folder, one relative name a line, sorted.
files_under() {
  (cd "$1" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort
}

expect_same_list() {
  local got=$1 want=$2 what=$3
  if ! diff -u "$want" "$got" >"$work/diff"; then
    cat "$work/diff" >&2
    fail "$what differs from the expected list"
  fi
}

# The shipped files as the build made them: installed copies are the same.
expect_shipped_copies() {
  local share=$1
  cmp -s "$share/talvoric/mivodata.dat" "$build/run/mivodata.dat" || fail "the data file differs from the build's"
  for l in default deutsch; do
    cmp -s "$share/talvoric/$l.sarnix_lang" "$src/data/$l.sarnix_lang" ||
      fail "$l.sarnix_lang differs from the source's"
  done
}

# The desktop entry and the file type agree and pass their checkers.
check_desktop_files() {
  local share=$1
  local entry=$share/applications/talvoric.desktop
  desktop-file-validate "$entry" >"$work/validate" 2>&1 || { cat "$work/validate" >&2; fail "desktop-file-validate refused the entry"; }
  [ -s "$work/validate" ] && { cat "$work/validate" >&2; fail "desktop-file-validate has remarks"; }
  grep -qx 'Exec=talvoric %f' "$entry" || fail "Exec is not 'talvoric %f'"
  grep -qx 'Icon=talvoric' "$entry" || fail "Icon is not talvoric"
  local type
  type=$(sed -n 's/^MimeType=\([^;]*\);$/\1/p' "$entry")
  [ -n "$type" ] || fail "no MimeType in the entry"

  # The shared-mime-info package, compiled as the desktop would: *.mivo
  # becomes the entry's type.
  cp -r "$share/mime" "$work/mime"
  update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log" >&2; fail "update-mime-database refused the package"; }
  grep -qx "50:$type:\*\.mivo" "$work/mime/globs2" || fail "*.mivo is not $type in the compiled database"
  grep -q "^$type text/plain$" "$work/mime/subclasses" || fail "$type is not a kind of text"
}

# Each icon is the renderer's picture of data/icon.mivo at its size.
check_icons() {
  local share=$1 size picture
  for size in 16 24 32 48 64 128 256; do
    picture=$share/icons/hicolor/${size}x${size}/apps/talvoric.png
    [ "$(identify -format '%m %wx%h' "$picture")" = "PNG ${size}x${size}" ] ||
      fail "the ${size}x${size} icon is $(identify -format '%m %wx%h' "$picture")"
    "$build/run/talvoric-render" "$src/data/icon.mivo" "$work/icon.png" --size "${size}x${size}" ||
      fail "talvoric-render cannot draw the icon"
    cmp -s "$picture" "$work/icon.png" || fail "the ${size}x${size} icon is not the icon project's picture"
  done
}

# Both pages render without a warning and have the sections a reader looks for.
check_man_pages() {
  local man1=$1 page
  for page in talvoric talvoric-render; do
    MANWIDTH=80 man --warnings -l "$man1/$page.1" >"$work/$page.txt" 2>"$work/$page.err" ||
      fail "man cannot render $page.1"
    [ -s "$work/$page.err" ] && { cat "$work/$page.err" >&2; fail "man warns about $page.1"; }
    grep -q "^NAME" "$work/$page.txt" || fail "$page.1 has no NAME"
    grep -q "^ *$page - " "$work/$page.txt" || fail "$page.1 does not name $page"
    for section in SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT 'EXIT STATUS' EXAMPLES 'SEE ALSO'; do
      grep -q "^$section" "$work/$page.txt" || fail "$page.1 has no $section section"
    done
  done
  grep -q -- '--help' "$work/talvoric.txt" || fail "talvoric.1 does not explain --help"
  grep -q 'share/talvoric' "$work/talvoric.txt" || fail "talvoric.1 does not say where its data is"
  grep -q -- '--out-dir' "$work/talvoric-render.txt" || fail "talvoric-render.1 does not explain --out-dir"
}

# The installed programs run from a folder of their own, away from the build
# and without a display: the renderer's pictures are the build's, byte for
# byte; the editor answers --help and --version.
check_programs_elsewhere() {
  local bin=$1 format
  mkdir -p "$work/elsewhere"
  cp "$src/examples/sky.mivo" "$work/elsewhere/"
  for format in png bmp; do
    (cd "$work/elsewhere" && env -u DISPLAY "$bin/talvoric-render" sky.mivo "installed.$format" --size 200x150) ||
      fail "the installed talvoric-render failed for $format"
    "$build/run/talvoric-render" "$src/examples/sky.mivo" "$work/built.$format" --size 200x150 ||
      fail "the build's talvoric-render failed for $format"
    cmp -s "$work/elsewhere/installed.$format" "$work/built.$format" ||
      fail "the installed talvoric-render's $format differs from the build's"
  done
  local out
  out=$(cd / && env -u DISPLAY "$bin/talvoric" --version) || fail "talvoric --version failed"
  [ "$out" = "talvoric (Talvoric) beta2, 18/07/2007" ] || fail "talvoric --version said '$out'"
  (cd / && env -u DISPLAY "$bin/talvoric" --help) | grep -q '^usage: talvoric \[FILE.mivo\]$' ||
    fail "talvoric --help has no usage line"
  (cd / && env -u DISPLAY "$bin/talvoric" --frobnicate) >"$work/out" 2>"$work/err"
  [ $? = 2 ] || fail "an unknown option does not end with 2"
  [ -s "$work/out" ] && fail "an unknown option printed on stdout"
  grep -q '^usage: talvoric' "$work/err" || fail "an unknown option gives no usage line on stderr"
}

test_layout() {
  local prefix=$work/prefix
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }
  files_under "$prefix" >"$work/got"
  { editor_files; generator_files; } | LC_ALL=C sort >"$work/want"
  expect_same_list "$work/got" "$work/want" "the installed files"
  for p in talvoric talvoric-render; do
    [ -x "$prefix/bin/$p" ] || fail "bin/$p is not executable"
  done
  expect_shipped_copies "$prefix/share"
  check_desktop_files "$prefix/share"
  check_icons "$prefix/share"
  check_man_pages "$prefix/share/man/man1"
  check_programs_elsewhere "$prefix/bin"
  # The generator library's file still names the prefix it was installed to.
  grep -qx "prefix=$prefix" "$prefix/lib/pkgconfig/talvoric-gen.pc" || fail "talvoric-gen.pc does not name the prefix"
}

# The packages that hold the shared libraries the programs need, asked of
# dpkg in one go (each call reads its whole database). A library may be
# known under /lib or /usr/lib: both names are tried.
packages_needed_by() {
  local program lib path
  for program in "$@"; do
    for lib in $(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }'); do
      path=$(ldd "$program" | awk -v l="$lib" '$1 == l { print $3 }')
      [ -n "$path" ] || fail "ldd does not find $lib for $program"
      readlink -f "$path"
    done
  done | LC_ALL=C sort -u >"$work/libraries"
  local patterns=()
  while read -r path; do patterns+=("*/${path##*/}"); done <"$work/libraries"
  dpkg -S "${patterns[@]}" 2>/dev/null >"$work/owners"
  while read -r path; do
    awk -v a="$path" -v b="${path#/usr}" -v c="/usr$path" -F': ' \
      '$2 == a || $2 == b || $2 == c { sub(/:.*/, "", $1); print $1; found = 1 } END { exit !found }' \
      "$work/owners" || fail "no package owns $path"
  done <"$work/libraries" | LC_ALL=C sort -u
}

test_deb() {
  (cd "$build" && cpack -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
  local debs=("$work"/cpack/*.deb)
  [ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages: ${debs[*]}"
  local deb=${debs[0]}

  [ "$(dpkg-deb -f "$deb" Package)" = talvoric ] || fail "the package is called $(dpkg-deb -f "$deb" Package)"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong architecture"
  [ "$(dpkg-deb -f "$deb" Section)" = graphics ] || fail "section $(dpkg-deb -f "$deb" Section)"
  [ -n "$(dpkg-deb -f "$deb" Version)" ] || fail "no version"

  # The contents: the editor's files under /usr, nothing of the generator
  # library.
  dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | LC_ALL=C sort >"$work/got"
  editor_files | LC_ALL=C sort >"$work/want"
  expect_same_list "$work/got" "$work/want" "the package's files"
  dpkg-deb -c "$deb" | awk '$1 ~ /^-/ && $2 != "root/root" { bad = 1 } END { exit bad }' ||
    fail "files in the package do not belong to root"

  # Depends: every package that holds a library the programs link, as
  # dpkg-shlibdeps found them - Allegro 4 and libpng among them.
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  local needed p
  needed=$(packages_needed_by "$build/run/talvoric" "$build/run/talvoric-render") || exit 1
  echo "$needed" | grep -q '^liballegro4' || fail "the programs do not seem to link Allegro 4: $needed"
  echo "$needed" | grep -q '^libpng' || fail "the programs do not seem to link libpng: $needed"
  # Depends as bare package names, one a line (versions and alternatives
  # dropped).
  echo "$depends" | tr ',|' '\n\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | grep -v '^$' >"$work/depends"
  for p in $needed; do
    grep -qxF "$p" "$work/depends" || fail "Depends lacks $p: $depends"
  done

  # Unpacked, the programs work from their /usr layout.
  dpkg-deb -x "$deb" "$work/root"
  expect_shipped_copies "$work/root/usr/share"
  check_desktop_files "$work/root/usr/share"
  check_programs_elsewhere "$work/root/usr/bin"
}

case "$what" in
  layout) test_layout ;;
  deb) test_deb ;;
  *) fail "unknown test" ;;
esac
echo "PASS [install.$what]"
