#!/usr/bin/env bash
# Each layer compiles with one include folder that holds its own folder and
# the folders below it (build/layers/LAYER). A header of a higher layer
# included from a lower one is then not found, and the compile stops.
#
#   upward_includes.sh COMPILER LAYERS_DIR SOURCE_DIR
#
# For every layer and every header of each higher folder, a one-line source
# including that header must fail to compile with the layer's include folder
# ("No such file or directory"), and the same source must find it in the
# higher layer's folder - so the failure is the layering's, not a typo's.
#
# And the document itself, outside the edit history's one way in
# (editor/edit_history_internal.h), is for tests only: no source of the
# program but the door's own includes it.
set -euo pipefail
compiler=$1
layers=$2
source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Lowest first; render_command stands beside the GUI layers on the document.
order=(model document resources editor app)
failures=0
probe() {  # layer header -> 0 when the header is found
  printf '#include "%s"\n' "$2" > "$work/probe.cpp"
  "$compiler" -std=c++17 -fsyntax-only -I "$layers/$1" "$work/probe.cpp" 2> "$work/err" && return 0
  if ! grep -q "No such file or directory" "$work/err"; then
    # Found, but not compilable alone: that is found all the same.
    return 0
  fi
  return 1
}
check() {  # lower higher-layer higher-folder
  local lower=$1 upper=$2 folder=$3 header
  for header in "$layers/$upper/$folder"/*.h; do
    header=${header#"$layers/$upper/"}
    if probe "$lower" "$header"; then
      echo "upward include compiles: $lower includes $header" >&2
      failures=$((failures + 1))
    elif ! probe "$upper" "$header"; then
      echo "not found even in its own layer: $header" >&2
      failures=$((failures + 1))
    fi
  done
}
for ((i = 0; i < ${#order[@]}; ++i)); do
  for ((j = i + 1; j < ${#order[@]}; ++j)); do
    check "${order[i]}" app "${order[j]}"
  done
done
# The render command sees the document, nothing of the GUI layers.
for folder in resources editor app; do check render_command app "$folder"; done
# And no GUI layer sees the render command.
check app render_command render_command
door=$(cd "$source" && grep -rl --include='*.cpp' --include='*.h' 'edit_history_internal.h' \
  model document resources editor app render_command generator bench fuzz |
  grep -vx 'editor/edit_history.cpp\|editor/edit_history_internal.h' || true)
if [ -n "$door" ]; then
  echo "the document is written outside the edit history's door in:" $door >&2
  failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then
  echo "$failures layering faults" >&2
  exit 1
fi
echo "no layer reaches a higher one, and only the door writes the document"
