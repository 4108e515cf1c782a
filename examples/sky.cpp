// Renders an exported gradient into a picture file.
//
// Export the code from the editor (File > Export code...) with the name "sky"
// into sky_fragment.cpp next to this file, then build and run:
//
//   g++ -std=c++17 sky.cpp -o sky $(pkg-config --cflags --libs talvoric-gen)
//   ./sky sky.png        (or sky.bmp)
//
// Another fragment or name without editing this file:
//   -DTALVORIC_FRAGMENT='"/path/to/fragment.cpp"' -DTALVORIC_GRADIENT=name
#include <talvoric/gradient_gen.h>

#include <cstdio>
#include <cstring>

#ifndef TALVORIC_FRAGMENT
#define TALVORIC_FRAGMENT "sky_fragment.cpp"
#endif
#ifndef TALVORIC_GRADIENT
#define TALVORIC_GRADIENT sky
#endif

namespace {

// The fragment is a list of statements: it goes inside a function body.
GRADIENT_GEN exported_gradient() {
#include TALVORIC_FRAGMENT
  return TALVORIC_GRADIENT;
}

bool ends_with(const char* text, const char* end) {
  const size_t n = std::strlen(text);
  const size_t m = std::strlen(end);
  return n >= m && std::strcmp(text + n - m, end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : "sky.png";
  const GRADIENT_GEN gradient = exported_gradient();
  const bool bmp = ends_with(out, ".bmp") || ends_with(out, ".BMP");
  if (!(bmp ? gradient.write_bmp(out) : gradient.write_png(out))) {
    std::fprintf(stderr, "sky: cannot write the %dx%d picture %s\n", gradient.get_w(),
                 gradient.get_h(), out);
    return 1;
  }
  return 0;
}
