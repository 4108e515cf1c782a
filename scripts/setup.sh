#!/usr/bin/env bash
# Shared set-up for run.sh and test.sh: installs whatever Debian packages are
# missing (only when running as root), then configures and builds one build tree.
#   scripts/setup.sh BUILD_DIR [extra cmake arguments...] [-- build arguments...]
# Without build arguments everything is built; run.sh passes
# "-- --target talvoric talvoric-render" to build only the editor, the
# render command and what they need.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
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

packages=(cmake g++ make pkg-config liballegro4-dev libgtest-dev libgmock-dev
          libbenchmark-dev libpng-dev libx11-dev libxdamage-dev xvfb xdotool imagemagick x11-utils xauth locales
          libtsan2)
# Installing and packaging (tests/install/): the desktop entry's and file
# type's checkers, dpkg-shlibdeps for the package's Depends, man to render the
# manual pages, file and binutils for cpack and the checks of what the
# programs link.
packages+=(desktop-file-utils shared-mime-info dpkg-dev man-db file binutils)
# libvips, the fastest image library at hand, for the speed comparison in
# bench/ (bench/vips_radial.c against talvoric-render).
packages+=(libvips-dev libvips-tools)
# The fuzz targets (fuzz/): clang, libFuzzer with clang's sanitizer runtimes,
# llvm-symbolizer for readable reports, and valgrind for the data file target
# built without the sanitizers.
packages+=(clang libclang-rt-14-dev llvm valgrind)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, for the tests that prove numbers keep the point
# whatever the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ "$(id -u)" -eq 0 ]; then
    sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen >/dev/null
  else
    echo "setup: the de_DE.UTF-8 locale is missing (run as root to generate it)" >&2
  fi
fi

cmake -S "$root" -B "$build_dir" "${configure_args[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" "${build_args[@]}"
