#!/usr/bin/env bash
# From saved projects to pictures through exported code: installs the
# generator library into a temporary prefix, exports each project's fragment,
# compiles it into a program with nothing but the compiler and pkg-config, and
# compares every picture the program writes with talvoric-render's picture of
# the same project.
#
#   fragment_end_to_end.sh CMAKE BUILD_DIR CXX SOURCE_DIR EXPORT_FRAGMENT TALVORIC_RENDER LIBDIR
set -euo pipefail
cmake=$1 build=$2 cxx=$3 src=$4 export_fragment=$5 render=$6 libdir=$7

work=$(mktemp -d "${TMPDIR:-/tmp}/talvoric-gen-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Pixels of two pictures, whatever their formats: the number that differ.
differing_pixels() {
  compare -metric AE "$1" "$2" null: 2>&1 || true
}

# The library's own component: the editor installs beside it but is not
# needed to build against the library.
"$cmake" --install "$build" --prefix "$prefix" --component talvoric-gen >"$work/install.log"

# The library's files and nothing else: no editor, no tests, no tools.
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
expected=$(printf '%s\n' include/talvoric/gradient_gen.h "$libdir/libtalvoric-gen.a" \
                         "$libdir/pkgconfig/talvoric-gen.pc" | sort)
if [ "$installed" != "$expected" ]; then
  fail "installed files differ from the library's:"
  diff <(echo "$expected") <(echo "$installed") >&2 || true
fi

export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
grep -qxF "prefix=$prefix" "$PKG_CONFIG_PATH/talvoric-gen.pc" ||
  fail "talvoric-gen.pc does not name the prefix it was installed to"
# Word splitting wanted: these are compiler arguments.
pkg_flags=$(pkg-config --cflags --libs talvoric-gen)
cxx_flags=(-std=c++17 -Wall -Wextra -Werror)

# The project's name as the editor shows it: the first line, without the
# byte-order mark and the line end.
project_name() {
  head -n 1 "$1" | sed -e $'s/^\xEF\xBB\xBF//' -e $'s/\r$//'
}

for project in "$src"/tests/generator/projects/*.mivo "$src"/examples/sky.mivo; do
  base=$(basename "$project" .mivo)
  echo "== $base"
  id=$("$export_fragment" "$project" "$(project_name "$project")" "$work/$base.fragment.cpp") ||
    { fail "$base: no fragment"; continue; }
  # shellcheck disable=SC2086
  if ! "$cxx" "${cxx_flags[@]}" -DTALVORIC_FRAGMENT="\"$work/$base.fragment.cpp\"" \
       -DTALVORIC_GRADIENT="$id" "$src/tests/generator/fragment_pictures.cpp" \
       -o "$work/$base" $pkg_flags; then
    fail "$base: the fragment does not compile against the installed library"
    continue
  fi
  "$work/$base" "$work/$base.gen" || { fail "$base: the program failed"; continue; }
  "$render" "$project" "$work/$base.ref.bmp" || { fail "$base: talvoric-render failed"; continue; }
  "$render" "$project" "$work/$base.ref.png" || { fail "$base: talvoric-render failed"; continue; }

  # The BMP byte for byte; PNG and render_rgb pixel for pixel (the reference
  # PNG also carries the project's texts).
  cmp -s "$work/$base.gen.bmp" "$work/$base.ref.bmp" || fail "$base: BMP differs"
  n=$(differing_pixels "$work/$base.gen.png" "$work/$base.ref.png")
  [ "$n" = 0 ] || fail "$base: PNG differs in $n pixels"
  n=$(differing_pixels "$work/$base.gen.ppm" "$work/$base.ref.bmp")
  [ "$n" = 0 ] || fail "$base: render_rgb differs in $n pixels"
  # A wrong size would make compare fail rather than count; make sure the
  # comparison compared something.
  size=$(identify -format '%wx%h' "$work/$base.gen.ppm")
  ref_size=$(identify -format '%wx%h' "$work/$base.ref.bmp")
  [ "$size" = "$ref_size" ] || fail "$base: size $size, talvoric-render $ref_size"
done

# The example as shipped, with its own fragment, as the README builds it.
echo "== examples/sky.cpp"
"$export_fragment" "$src/examples/sky.mivo" sky "$work/sky_fresh.cpp" >/dev/null
cmp -s "$work/sky_fresh.cpp" "$src/examples/sky_fragment.cpp" ||
  fail "examples/sky_fragment.cpp is not the export of examples/sky.mivo"
# shellcheck disable=SC2086
if "$cxx" "${cxx_flags[@]}" "$src/examples/sky.cpp" -o "$work/sky_example" $pkg_flags; then
  (cd "$work" && ./sky_example && ./sky_example example.bmp) || fail "the example failed"
  n=$(differing_pixels "$work/sky.png" "$work/sky.ref.png")
  [ "$n" = 0 ] || fail "the example's PNG differs in $n pixels"
  cmp -s "$work/example.bmp" "$work/sky.ref.bmp" || fail "the example's BMP differs"
else
  fail "the example does not compile against the installed library"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all pictures equal"
