#!/usr/bin/env bash
# The installed editor: what cmake --install puts under a prefix, and the
# Debian package that cpack makes of the same files.
#
#   install_tests.sh layout BUILD_DIR SOURCE_DIR VERSION
#   install_tests.sh deb BUILD_DIR SOURCE_DIR VERSION
#
# VERSION is the release's version as CMake has it; everything installed
# that shows a version must show that one. Both work in a temporary folder
# of their own and leave the build folder as it was (cpack writes its
# package and its staging folder there too).
set -uo pipefail

what=$1
build=$(cd "$2" && pwd)
src=$(cd "$3" && pwd)
version=$4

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
share/doc/talvoric/changelog.gz
share/doc/talvoric/copyright
share/icons/hicolor/128x128/apps/talvoric.png
share/icons/hicolor/16x16/apps/talvoric.png
share/icons/hicolor/24x24/apps/talvoric.png
share/icons/hicolor/256x256/apps/talvoric.png
share/icons/hicolor/32x32/apps/talvoric.png
share/icons/hicolor/48x48/apps/talvoric.png
share/icons/hicolor/64x64/apps/talvoric.png
share/man/man1/talvoric-render.1.gz
share/man/man1/talvoric.1.gz
share/metainfo/org.talvoric.talvoric.metainfo.xml
share/mime/packages/talvoric.xml
share/talvoric/default.sarnix_lang
share/talvoric/deutsch.sarnix_lang
share/talvoric/examples/aurora.mivo
share/talvoric/examples/dunes.mivo
share/talvoric/examples/rings.mivo
share/talvoric/examples/sky.mivo
share/talvoric/mivodata.dat
share/thumbnailers/talvoric.thumbnailer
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
  for e in aurora dunes rings sky; do
    cmp -s "$share/talvoric/examples/$e.mivo" "$src/examples/$e.mivo" ||
      fail "the example $e.mivo differs from the source's"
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
  grep -qx 'StartupWMClass=talvoric' "$entry" || fail "StartupWMClass is not talvoric"
  grep -q '^Name\[de\]=.' "$entry" || fail "no German Name in the entry"
  grep -q '^Comment\[de\]=.' "$entry" || fail "no German Comment in the entry"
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

# The thumbnailer is for the entry's file type, and its command, run as a
# file manager runs it (the size asked for, the project, a PNG to write),
# gives the project's picture in its own proportions within that square;
# the installed renderer is the one it names.
check_thumbnailer() {
  local share=$1 bin=$2
  local entry=$share/thumbnailers/talvoric.thumbnailer
  [ "$(head -1 "$entry")" = '[Thumbnailer Entry]' ] || fail "the thumbnailer has no [Thumbnailer Entry]"
  grep -qx 'TryExec=talvoric-render' "$entry" || fail "the thumbnailer does not try talvoric-render"
  local type
  type=$(sed -n 's/^MimeType=\([^;]*\);$/\1/p' "$share/applications/talvoric.desktop")
  grep -qx "MimeType=$type;" "$entry" || fail "the thumbnailer is not for $type"
  local exec
  exec=$(sed -n 's/^Exec=//p' "$entry")
  [ -n "$exec" ] || fail "the thumbnailer has no Exec"
  mkdir -p "$work/thumbs"
  cp "$src/examples/sky.mivo" "$work/thumbs/sky project.mivo"
  local size want
  for size in 128 256 31; do
    # sky.mivo is 320 x 240.
    want="PNG $size"x"$(( (size * 240 * 2 + 320) / 640 ))"
    local args=()
    local word
    for word in $exec; do
      case $word in
        %s) args+=("$size") ;;
        %i) args+=("$work/thumbs/sky project.mivo") ;;
        %o) args+=("$work/thumbs/out-$size.png") ;;
        %u) args+=("file://$work/thumbs/sky%20project.mivo") ;;
        *) args+=("$word") ;;
      esac
    done
    [ "${args[0]}" = talvoric-render ] || fail "the thumbnailer runs ${args[0]}"
    (cd / && env -u DISPLAY PATH="$bin:$PATH" "${args[@]}") || fail "the thumbnailer's command failed: $exec"
    [ "$(identify -format '%m %wx%h' "$work/thumbs/out-$size.png")" = "$want" ] ||
      fail "the $size thumbnail is $(identify -format '%m %wx%h' "$work/thumbs/out-$size.png"), not $want"
  done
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

# A file compressed as Debian wants it, gzip -9n: the header holds no file
# name (flag bit 3 clear) and no time (bytes 4 to 7 zero), and says "slowest,
# best compression" (extra flags 2).
expect_gzip_9n() {
  local file=$1 header
  header=$(od -An -tu1 -N9 "$file" | tr -s ' ' | sed 's/^ //')
  read -r -a b <<<"$header"
  [ "${b[0]} ${b[1]} ${b[2]}" = "31 139 8" ] || fail "${file##*/} is not gzip-compressed"
  [ $((b[3] & 8)) = 0 ] || fail "${file##*/} keeps a file name (not gzip -n)"
  [ "${b[4]}${b[5]}${b[6]}${b[7]}" = 0000 ] || fail "${file##*/} keeps a time stamp (not gzip -n)"
  [ "${b[8]}" = 2 ] || fail "${file##*/} is not compressed with -9"
}

# Both pages are compressed, render without a warning and have the sections
# a reader looks for.
check_man_pages() {
  local man1=$1 page
  for page in talvoric talvoric-render; do
    expect_gzip_9n "$man1/$page.1.gz"
    MANWIDTH=80 man --warnings -l "$man1/$page.1.gz" >"$work/$page.txt" 2>"$work/$page.err" ||
      fail "man cannot render $page.1.gz"
    [ -s "$work/$page.err" ] && { cat "$work/$page.err" >&2; fail "man warns about $page.1"; }
    grep -q "^NAME" "$work/$page.txt" || fail "$page.1 has no NAME"
    grep -q "^ *$page - " "$work/$page.txt" || fail "$page.1 does not name $page"
    for section in SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT 'EXIT STATUS' EXAMPLES 'SEE ALSO'; do
      grep -q "^$section" "$work/$page.txt" || fail "$page.1 has no $section section"
    done
  done
  grep -q -- '--help' "$work/talvoric.txt" || fail "talvoric.1 does not explain --help"
  grep -q 'share/talvoric' "$work/talvoric.txt" || fail "talvoric.1 does not say where its data is"
  grep -q 'share/talvoric/examples' "$work/talvoric.txt" || fail "talvoric.1 does not name the examples"
  grep -q -- '--out-dir' "$work/talvoric-render.txt" || fail "talvoric-render.1 does not explain --out-dir"
  # Every option, and every exit status.
  local option
  for option in --help --version --; do
    grep -q -- "^ *\(-h, \)\?$option\( \|,\|$\)" "$work/talvoric.txt" || fail "talvoric.1 does not list $option"
  done
  for option in --size --fit --format --out-dir --help --version --; do
    grep -q -- "^ *\(-h, \)\?$option\( \|,\|$\)" "$work/talvoric-render.txt" ||
      fail "talvoric-render.1 does not list $option"
  done
  local code
  for code in 0 1 2 129 130 143 247 251 252 255; do
    sed -n '/^EXIT STATUS/,/^EXAMPLES/p' "$work/talvoric.txt" | grep -q "\b$code\b" ||
      fail "talvoric.1 does not give the exit status $code"
  done
  for code in 0 1 2 130; do
    sed -n '/^EXIT STATUS/,/^EXAMPLES/p' "$work/talvoric-render.txt" | grep -q "^ *$code " ||
      fail "talvoric-render.1 does not give the exit status $code"
  done
  sed -n '/^EXIT STATUS/,/^EXAMPLES/p' "$work/talvoric-render.txt" | grep -q 'SIGHUP' ||
    fail "talvoric-render.1 does not say what SIGHUP gives"
  grep -q 'settings' "$work/talvoric.txt" || fail "talvoric.1 does not name the settings file"
  grep -q 'thumbnailer' "$work/talvoric-render.txt" || fail "talvoric-render.1 does not name the thumbnailer"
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
  local out p
  for p in talvoric talvoric-render; do
    out=$(cd / && env -u DISPLAY "$bin/$p" --version) || fail "$p --version failed"
    [ "$out" = "$p (Talvoric) $version" ] || fail "$p --version said '$out'"
  done
  (cd / && env -u DISPLAY "$bin/talvoric" --help) | grep -q '^usage: talvoric \[FILE.mivo\]$' ||
    fail "talvoric --help has no usage line"
  (cd / && env -u DISPLAY "$bin/talvoric" --frobnicate) >"$work/out" 2>"$work/err"
  [ $? = 2 ] || fail "an unknown option does not end with 2"
  [ -s "$work/out" ] && fail "an unknown option printed on stdout"
  grep -q '^usage: talvoric' "$work/err" || fail "an unknown option gives no usage line on stderr"
}

# The version everywhere else it shows: the manual pages' footers, the
# metainfo's newest release and the changelog's newest entry. (The programs'
# --version is checked where they run.)
check_versions() {
  local share=$1 page
  for page in talvoric talvoric-render; do
    grep -q "Talvoric $version " "$work/$page.txt" || fail "$page.1 does not show the version $version"
  done
  local release
  release=$(grep -o '<release version="[^"]*"' "$share/metainfo/org.talvoric.talvoric.metainfo.xml" | head -1)
  [ "$release" = "<release version=\"$version\"" ] || fail "the metainfo's newest release is $release"
  expect_gzip_9n "$share/doc/talvoric/changelog.gz"
  local entry
  entry=$(gzip -dc "$share/doc/talvoric/changelog.gz" | head -1)
  [ "${entry%%)*}" = "talvoric ($version" ] || fail "the changelog's newest entry is '$entry'"
}

# The copyright file is in Debian's machine-readable form, gives the
# licence of LICENSE word for word, and names the licences of the libraries
# the programs link.
check_copyright() {
  local copyright=$1/doc/talvoric/copyright
  head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable form"
  grep -qx 'License: Expat' "$copyright" || fail "the copyright file gives no Expat (MIT) licence"
  # The licence text: LICENSE from its permission notice on, against the
  # copyright file's stand-alone Expat paragraph with its indent and its
  # lone dots (empty lines) taken off.
  sed -n '/^Permission is hereby granted/,$p' "$src/LICENSE" | grep -v '^$' >"$work/licence.want"
  sed -n '/^License: Expat$/,/^$/p' "$copyright" | sed -n 's/^ //p' | grep -vx '\.' |
    sed -n '/^Permission is hereby granted/,$p' >"$work/licence.got"
  diff -u "$work/licence.want" "$work/licence.got" >&2 || fail "the copyright file's licence is not LICENSE's"
  grep -q "^Copyright: .*the Talvoric developers$" "$copyright" || fail "the copyright file names no holder"
  local what
  for what in 'Allegro 4' giftware libpng zlib X11 libstdc++ libgcc 'GCC Runtime Library Exception' \
      /usr/share/common-licenses/GPL-3; do
    grep -qF "$what" "$copyright" || fail "the copyright file does not name $what"
  done
}

# The metainfo passes appstreamcli (when it is installed), along with the
# desktop entry it names; its screenshot is on the project's site.
check_metainfo() {
  local root=$1 share=$2
  local metainfo=$share/metainfo/org.talvoric.talvoric.metainfo.xml
  grep -q '<image>https://[^<]*/examples/screenshot.png</image>' "$metainfo" ||
    fail "the metainfo has no screenshot"
  grep -q '<launchable type="desktop-id">talvoric.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not name the desktop entry"
  # What it says the package provides is there: both programs, and the
  # file type that the entry opens and the thumbnailer draws.
  local binary
  for binary in $(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo"); do
    [ -x "${share%/share}/bin/$binary" ] ||
      fail "the metainfo names the program $binary, which is not installed"
  done
  [ "$(grep -c '<binary>' "$metainfo")" = 2 ] || fail "the metainfo does not name both programs"
  local type
  type=$(sed -n 's/^MimeType=\([^;]*\);$/\1/p' "$share/applications/talvoric.desktop")
  grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "the metainfo does not provide $type"
  grep -qx "MimeType=$type;" "$share/thumbnailers/talvoric.thumbnailer" ||
    fail "the thumbnailer and the metainfo name different file types"
  if ! command -v appstreamcli >/dev/null; then
    echo "appstreamcli is not installed: the metainfo is not validated"
    return
  fi
  appstreamcli validate-tree --no-net --pedantic "$root" >"$work/appstream" 2>&1
  local status=$?
  cat "$work/appstream"
  [ $status = 0 ] || fail "appstreamcli refused the metainfo"
  grep -q '^ *[EW]: ' "$work/appstream" && fail "appstreamcli has errors or warnings"
  return 0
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
  check_thumbnailer "$prefix/share" "$prefix/bin"
  check_icons "$prefix/share"
  check_man_pages "$prefix/share/man/man1"
  check_versions "$prefix/share"
  check_copyright "$prefix/share"
  check_metainfo "$prefix" "$prefix/share"
  check_programs_elsewhere "$prefix/bin"
  [ "$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --modversion talvoric-gen)" = "$version" ] ||
    fail "talvoric-gen.pc does not give the version $version"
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
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is $(dpkg-deb -f "$deb" Version)"
  [ "${deb##*/}" = "talvoric_${version}_$(dpkg --print-architecture).deb" ] || fail "the package is called ${deb##*/}"
  local field
  for field in Maintainer Homepage; do
    dpkg-deb -f "$deb" "$field" | grep -q 'example\.' && fail "$field is still a placeholder"
  done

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

  # Unpacked, the programs work from their /usr layout; they hold no
  # symbol table and none of the sections Debian strips.
  dpkg-deb -x "$deb" "$work/root"
  expect_shipped_copies "$work/root/usr/share"
  check_desktop_files "$work/root/usr/share"
  check_thumbnailer "$work/root/usr/share" "$work/root/usr/bin"
  check_man_pages "$work/root/usr/share/man/man1"
  check_versions "$work/root/usr/share"
  check_copyright "$work/root/usr/share"
  check_metainfo "$work/root" "$work/root/usr/share"
  check_programs_elsewhere "$work/root/usr/bin"
  for p in talvoric talvoric-render; do
    grep -q ', stripped$' <<<"$(file "$work/root/usr/bin/$p")" || fail "usr/bin/$p is not stripped"
    objdump -h "$work/root/usr/bin/$p" | awk '$2 == ".comment" || $2 == ".note" { bad = 1 } END { exit bad }' ||
      fail "usr/bin/$p keeps a .comment or .note section"
  done

  check_lintian "$deb"
}

# lintian, when it is installed, finds no error and no warning in the
# package, pedantic tags included in what it looks at.
check_lintian() {
  local deb=$1
  if ! command -v lintian >/dev/null; then
    echo "lintian is not installed: the package is not checked with it"
    return
  fi
  # As root lintian warns that it runs as root: that goes to stderr, kept
  # apart from the tags.
  lintian --pedantic --display-info "$deb" >"$work/lintian" 2>"$work/lintian.err"
  local status=$?
  echo "lintian --pedantic:"
  cat "$work/lintian"
  grep -v 'running with root privileges' "$work/lintian.err" >&2
  grep -q '^[EW]: ' "$work/lintian" && fail "lintian reports errors or warnings"
  [ $status = 0 ] || fail "lintian failed ($status)"
  return 0
}

# The README's commands in a copy of the source tree, by a user who is not
# root (nobody, when the tests run as root) and has every package: ./run.sh
# builds and starts without calling a package tool and without the test
# frameworks; then the generator library installs on its own from that build
# and a program compiles against it; then the package commands give a
# package that lintian finds nothing wrong with, hardened.
test_from_source() {
  chmod 711 "$work"
  local copy=$work/src home=$work/home fake=$work/fake-bin
  mkdir -p "$copy" "$home" "$fake"
  tar -C "$src" --exclude=./.git --exclude=./build --exclude='./build-*' --exclude=./run \
    --exclude=./fuzz-artifacts --exclude='*.dat' -cf - . | tar -C "$copy" -xf - ||
    fail "cannot copy the source tree"
  # Package tools that note that they were called and fail.
  local tool
  for tool in apt-get apt aptitude sudo; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/package-tool-calls"\nexit 1\n' "$tool" "$home" >"$fake/$tool"
    chmod 755 "$fake/$tool"
  done
  local as_user=()
  if [ "$(id -u)" = 0 ]; then
    local uid gid
    uid=$(id -u nobody) && gid=$(id -g nobody) || fail "there is no user nobody"
    chown -R "$uid:$gid" "$copy" "$home"
    as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
  fi
  in_copy() {
    (cd "$copy" && "${as_user[@]}" env HOME="$home" PATH="$fake:$PATH" bash -c "$1") >>"$work/log" 2>&1 ||
      { tail -40 "$work/log" >&2; fail "'$1' failed"; }
  }

  in_copy './run.sh --version >"$HOME/run.out"'
  [ "$(tail -1 "$home/run.out")" = "talvoric (Talvoric) $version" ] || fail "./run.sh --version said: $(tail -1 "$home/run.out")"
  [ -e "$home/package-tool-calls" ] && fail "./run.sh called a package tool: $(cat "$home/package-tool-calls")"
  grep -qE '^(GTest|GMock|benchmark)_DIR:' "$copy/build/CMakeCache.txt" &&
    fail "./run.sh's build looked for the test frameworks"

  # The generator library after ./run.sh, which built neither it nor the
  # icons that the editor's own install needs.
  in_copy 'cmake --build build --target talvoric_gen && cmake --install build --component talvoric-gen --prefix "$HOME/.local"'
  files_under "$home/.local" >"$work/got"
  generator_files | LC_ALL=C sort >"$work/want"
  expect_same_list "$work/got" "$work/want" "the library's installed files"
  in_copy 'g++ -std=c++17 examples/sky.cpp -o sky $(PKG_CONFIG_PATH="$HOME/.local/lib/pkgconfig" pkg-config --cflags --libs talvoric-gen) && ./sky sky.png'
  identify "$copy/sky.png" >/dev/null 2>&1 || fail "./sky wrote no picture"

  # The package, built as the README says.
  in_copy 'cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DTALVORIC_TESTS=OFF && cmake --build build-deb -j4 && (cd build-deb && cpack -G DEB)'
  grep -qE '^(GTest|GMock|benchmark)_DIR:' "$copy/build-deb/CMakeCache.txt" &&
    fail "the package build looked for the test frameworks"
  local deb
  deb=$copy/build-deb/talvoric_${version}_$(dpkg --print-architecture).deb
  [ -f "$deb" ] || fail "the package commands made no $(basename "$deb")"
  dpkg-deb -x "$deb" "$work/root"
  # (Each listing is read whole before it is searched: grep -q would stop
  # reading at the first match, and the listing's writer would fail.)
  local p program headers symbols
  for p in talvoric talvoric-render; do
    program=$work/root/usr/bin/$p
    headers=$(readelf -hlWd "$program") || fail "readelf cannot read usr/bin/$p"
    symbols=$(objdump -T "$program") || fail "objdump cannot read usr/bin/$p"
    grep -q 'BIND_NOW' <<<"$headers" || fail "usr/bin/$p is not linked with -z now"
    grep -q 'GNU_RELRO' <<<"$headers" || fail "usr/bin/$p is not linked with -z relro"
    grep -q 'Type: *DYN' <<<"$headers" || fail "usr/bin/$p is not position independent"
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "usr/bin/$p has no stack protector"
    grep -qE '__[a-z]+_chk( |$)' <<<"$symbols" || fail "usr/bin/$p calls no fortified function"
  done
  check_lintian "$deb"
}

case "$what" in
  layout) test_layout ;;
  deb) test_deb ;;
  from_source) test_from_source ;;
  *) fail "unknown test" ;;
esac
echo "PASS [install.$what]"
