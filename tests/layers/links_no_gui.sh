#!/usr/bin/env bash
# talvoric-render renders without a display: neither Allegro nor the X
# libraries may be among the shared libraries it loads.
#
#   links_no_gui.sh PATH_OF_TALVORIC_RENDER
set -euo pipefail
program=$1
libraries=$(ldd "$program")
echo "$libraries"
if grep -Ei 'liballeg|libX|libxcb' <<<"$libraries"; then
  echo "talvoric-render loads a GUI library (above)" >&2
  exit 1
fi
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if grep -Ei 'liballeg|libX|libxcb' <<<"$needed"; then
  echo "talvoric-render is linked against a GUI library (above)" >&2
  exit 1
fi
echo "talvoric-render links no GUI library"
