#!/usr/bin/env bash
# Shared set-up for run.sh and test.sh: installs whatever Debian packages are
# missing (only when running as root), then configures and builds one build tree.
#   scripts/setup.sh [--for-tests] BUILD_DIR [extra cmake arguments...] [-- build arguments...]
# Without --for-tests it asks only for what building and running the editor
# and the render command need (run.sh); --for-tests adds what the tests, the
# fuzz targets and the benchmarks need, and the locale the tests use
# (test.sh). When nothing is missing, no package tool is called, so a user
# who is not root can build and run once the packages are there.
# Without build arguments everything is built; run.sh passes
# "-- --target talvoric talvoric-render" to build only the editor, the
# render command and what they need.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
for_tests=0
if [ "${1:-}" = "--for-tests" ]; then
  for_tests=1
  shift
fi
build_dir=$1
shift
configure_args=()
build_args=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then
    shift
    build_args=("$@")
    break
  fi
  configure_args+=("$1")
  shift
done

# Building and running the editor and talvoric-render.
packages=(cmake g++ make pkg-config liballegro4-dev libpng-dev libx11-dev)
if [ "$for_tests" = 1 ]; then
  # The tests: GoogleTest, private X servers driven by xdotool and looked at
  # with ImageMagick (the screen probe reads the damage extension), the
  # locales package for the comma-decimal locale below, and libtsan2 for
  # the ThreadSanitizer build.
  packages+=(libgtest-dev libgmock-dev xvfb xdotool imagemagick x11-utils xauth libxdamage-dev
             locales libtsan2)
  # Installing and packaging (tests/install/): the desktop entry's, file
  # type's and metainfo's checkers, dpkg-shlibdeps for the package's
  # Depends, lintian for the package itself, man to render the manual pages,
  # file and binutils for cpack and the checks of what the programs link.
  packages+=(desktop-file-utils shared-mime-info appstream dpkg-dev lintian man-db file binutils)
  # The benchmarks, and libvips, the fastest image library at hand, for the
  # speed comparison in bench/ (bench/vips_radial.c against talvoric-render).
  packages+=(libbenchmark-dev libvips-dev libvips-tools)
  # The fuzz targets (fuzz/): clang, libFuzzer with clang's sanitizer
  # runtimes, llvm-symbolizer for readable reports, and valgrind for the
  # data file target built without the sanitizers.
  packages+=(clang libclang-rt-14-dev llvm valgrind)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages: ${missing[*]}" >&2
    echo "setup: run this again as root, or install them first: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests of numbers under a comma-decimal locale (numbers keep the point
# whatever the user's locale) need de_DE.UTF-8. Only the tests' set-up makes
# it, and it says so, since that changes the machine's /etc/locale.gen.
if [ "$for_tests" = 1 ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "setup: the locale tests need de_DE.UTF-8: adding it to /etc/locale.gen and running locale-gen"
    sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen >/dev/null
  else
    echo "setup: the locale tests need the de_DE.UTF-8 locale, which is missing" \
      "(run as root to generate it)" >&2
  fi
fi

cmake -S "$root" -B "$build_dir" "${configure_args[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" "${build_args[@]}"
