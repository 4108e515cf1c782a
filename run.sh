#!/usr/bin/env bash
# Installs what is missing of the packages the editor needs (as root; a user
# who has them needs no root), builds the editor (optimised) with its data
# file and language files, and the render command talvoric-render - not the
# tests and benchmarks, which it does not configure either - and starts the
# editor from its run folder, where it finds mivodata.dat and
# default.sarnix_lang. Arguments go to the editor (a project file to open,
# --help, --version).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$root/build"

"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DTALVORIC_TESTS=OFF \
  -- --target talvoric talvoric-render

run_dir="$build/run"
if [ ! -x "$run_dir/talvoric" ]; then
  echo "run.sh: the build did not produce $run_dir/talvoric." >&2
  exit 1
fi
wants_display=1
for a in "$@"; do
  case "$a" in -h | --help | --version) wants_display=0 ;; esac
done
if [ "$wants_display" = 1 ] && [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no X display (DISPLAY is not set); start an X server or Xvfb first." >&2
  exit 1
fi
# The editor runs in its run folder: a project named relative to the folder
# run.sh was started from is handed on by its full name.
args=()
for a in "$@"; do
  if [ -e "$a" ] && [ "${a#/}" = "$a" ]; then a="$PWD/$a"; fi
  args+=("$a")
done
cd "$run_dir"
exec ./talvoric "${args[@]}"
