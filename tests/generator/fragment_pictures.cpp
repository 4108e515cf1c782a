// Built by the end-to-end test against an installed generator library, with
// an exported fragment compiled in:
//
//   fragment_pictures BASE     writes BASE.ppm (render_rgb), BASE.png, BASE.bmp
//
// TALVORIC_FRAGMENT names the fragment file, TALVORIC_GRADIENT the object it
// declares.
#include <talvoric/gradient_gen.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

GRADIENT_GEN exported_gradient() {
#include TALVORIC_FRAGMENT
  return TALVORIC_GRADIENT;
}

bool write_ppm(const std::string& path, int w, int h, const std::vector<unsigned char>& rgb) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fprintf(f, "P6\n%d %d\n255\n", w, h) > 0 &&
            std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fragment_pictures BASE\n");
    return 2;
  }
  const std::string base = argv[1];
  const GRADIENT_GEN gradient = exported_gradient();
  const int w = gradient.get_w();
  const int h = gradient.get_h();
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  if (!gradient.render_rgb(rgb.data())) {
    std::fprintf(stderr, "fragment_pictures: render_rgb failed at %dx%d\n", w, h);
    return 1;
  }
  if (!write_ppm(base + ".ppm", w, h, rgb) || !gradient.write_png((base + ".png").c_str()) ||
      !gradient.write_bmp((base + ".bmp").c_str())) {
    std::fprintf(stderr, "fragment_pictures: cannot write %s.*\n", base.c_str());
    return 1;
  }
  return 0;
}
