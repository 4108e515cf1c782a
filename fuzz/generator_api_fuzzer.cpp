// The generator library's API as a program built from exported code may
// call it, in any order: the input is a script of calls (sizes, lines,
// copies, moves, renders and picture files), read by FuzzedDataProvider.
// Every object keeps the lines it accepted, as a document of the same lines
// does; a render gives that document's pixels or, where it says it cannot,
// the empty canvas; a refused render writes nothing; a picture file is
// either written whole or the old file stays as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <talvoric/gradient_gen.h>

#include "document/ca_list.h"
#include "document/ca_memory_raster.h"
#include "fuzz/fuzz_support.h"

namespace {

// A GRADIENT_GEN and what it should hold: the lines a document would hold.
struct Tracked {
  GRADIENT_GEN gen;
  std::vector<std::string> lines;
  int w = 320;
  int h = 240;
};

// The document's own picture of the lines, or false when the document
// cannot give the whole picture (nothing to render, or a line left out).
bool document_picture(const Tracked& t, std::vector<unsigned char>& rgb) {
  CA_LIST list;
  for (const std::string& line : t.lines) {
    if (list.add_line(line) != 0) fuzz::fail("an accepted line does not enter a document");
  }
  CA_MEMORY_RASTER raster(t.w, t.h);
  if (list.render(raster, 0, 0, t.w, t.h, 0.0, nullptr, 0.0, nullptr, 0.0) != 0) return false;
  if (!list.left_out().empty()) return false;
  rgb.clear();
  for (int p : raster.pixels()) {
    rgb.push_back(static_cast<unsigned char>(p >> 16));
    rgb.push_back(static_cast<unsigned char>(p >> 8));
    rgb.push_back(static_cast<unsigned char>(p));
  }
  return true;
}

void check_render(const Tracked& t) {
  if (t.gen.get_w() != t.w || t.gen.get_h() != t.h) fuzz::fail("a size is not kept as given");
  if (t.gen.render_rgb(nullptr)) fuzz::fail("a render into no buffer succeeded");
  // Small pictures only: the promise is the same at any size.
  if (t.w > 24 || t.h > 24) return;
  const size_t bytes = t.w > 0 && t.h > 0 ? static_cast<size_t>(t.w) * t.h * 3 : 0;
  std::vector<unsigned char> rgb(bytes + 16, 0xA5);
  const bool rendered = t.gen.render_rgb(rgb.data());
  for (size_t i = bytes; i < rgb.size(); ++i) {
    if (rgb[i] != 0xA5) fuzz::fail("a render wrote past its picture");
  }
  if (bytes == 0) {
    if (rendered || rgb[0] != 0xA5) fuzz::fail("a picture of no pixels was rendered");
    return;
  }
  std::vector<unsigned char> expected;
  const bool whole = document_picture(t, expected);
  if (rendered != whole) fuzz::fail("the library and the document disagree on rendering");
  if (rendered && std::vector<unsigned char>(rgb.begin(), rgb.begin() + bytes) != expected) {
    fuzz::fail("the library's pixels are not the document's");
  }
}

void check_file(const Tracked& t, bool png) {
  if (t.w > 24 || t.h > 24) return;
  const std::string path = fuzz::temp_file(png ? "picture.png" : "picture.bmp");
  const std::string old = "the old picture";
  fuzz::write_file(path, reinterpret_cast<const uint8_t*>(old.data()), old.size());
  const bool written = png ? t.gen.write_png(path.c_str()) : t.gen.write_bmp(path.c_str());
  const std::string now = fuzz::read_file(path);
  if (!written && now != old) fuzz::fail("a picture that was not written changed the file");
  if (written && now == old) fuzz::fail("a picture said to be written is not in the file");
  std::vector<unsigned char> expected;
  if (written && !document_picture(t, expected)) fuzz::fail("a picture written that cannot render");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<Tracked> objects(2);
  for (int step = 0; step < 24 && in.remaining_bytes() > 0; ++step) {
    Tracked& t = objects[in.ConsumeIntegralInRange<size_t>(0, objects.size() - 1)];
    Tracked& other = objects[in.ConsumeIntegralInRange<size_t>(0, objects.size() - 1)];
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
      case 0:
        t.w = in.ConsumeIntegralInRange<int>(-3, 40);
        t.gen.set_w(t.w);
        break;
      case 1:
        t.h = in.ConsumeIntegralInRange<int>(-3, 40);
        t.gen.set_h(t.h);
        break;
      case 2: {
        const std::string line = in.ConsumeRandomLengthString(400);
        CA_LIST probe;
        const bool parses = probe.add_line(line) == 0;
        if (t.gen.add_ca(line.c_str()) != parses) fuzz::fail("add_ca and the document disagree");
        if (parses) t.lines.push_back(line);
        break;
      }
      case 3:
        if (t.gen.add_ca(nullptr)) fuzz::fail("a null line was added");
        break;
      case 4: {  // a copy, deep and independent
        GRADIENT_GEN copy(other.gen);
        Tracked made{std::move(copy), other.lines, other.w, other.h};
        t = std::move(made);
        break;
      }
      case 5:
        if (&t != &other) {
          t.gen = other.gen;
          t.lines = other.lines;
          t.w = other.w;
          t.h = other.h;
        }
        break;
      case 6:
        if (&t != &other) {  // a moved-from object is a fresh one
          t.gen = std::move(other.gen);
          t.lines = std::move(other.lines);
          t.w = other.w;
          t.h = other.h;
          other.lines.clear();
          other.w = 320;
          other.h = 240;
        }
        break;
      case 7:
        check_render(t);
        break;
      case 8:
        check_file(t, true);
        break;
      case 9:
        check_file(t, false);
        break;
    }
  }
  for (const Tracked& t : objects) check_render(t);
  fuzz::clean_temp_dir();
  return 0;
}
