#!/usr/bin/env bash
# Installs what is missing, builds Talvoric (optimised) and starts the editor
# from its run folder, where it finds mivodata.dat and default.sarnix_lang.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$root/build"

"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release

run_dir="$build/run"
if [ ! -x "$run_dir/talvoric" ]; then
  echo "run.sh: built the libraries, tools and tests in $build; the editor is not built yet."
  exit 0
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no X display (DISPLAY is not set); start an X server or Xvfb first." >&2
  exit 1
fi
cd "$run_dir"
exec ./talvoric "$@"
