#include "document/empty_canvas.h"

#include <cstddef>
#include <new>
#include <vector>

#include "document/ca_raster.h"

namespace {

// The columns a line covers in each row: pixels of one row of such a line
// always lie next to each other, since it steps at most one row a column.
struct Span {
  int first = 1;
  int last = 0;  // first > last: none
};

void cover(std::vector<Span>& rows, int x1, int y1, int x2, int y2) {
  empty_canvas_line(x1, y1, x2, y2, [&rows](int x, int y) {
    Span& s = rows[static_cast<size_t>(y)];
    if (s.first > s.last) {
      s.first = s.last = x;
    } else if (x < s.first) {
      s.first = x;
    } else if (x > s.last) {
      s.last = x;
    }
  });
}

// The raster of red, green and blue bytes that empty_canvas_rgb fills.
class RGB_BYTES : public CA_RASTER {
 public:
  RGB_BYTES(unsigned char* rgb, int w, int h) : rgb_(rgb), w_(w), h_(h) {}
  bool valid() const override { return true; }
  int width() const override { return w_; }
  int height() const override { return h_; }
  int get_rgb(int, int) const override { return 0; }
  void put_row(int x, int y, const int* packed, int count) override {
    unsigned char* p = rgb_ + (static_cast<size_t>(y) * static_cast<size_t>(w_) + x) * 3;
    for (int i = 0; i < count; ++i) {
      *p++ = static_cast<unsigned char>((packed[i] >> 16) & 0xFF);
      *p++ = static_cast<unsigned char>((packed[i] >> 8) & 0xFF);
      *p++ = static_cast<unsigned char>(packed[i] & 0xFF);
    }
  }

 private:
  unsigned char* rgb_;
  int w_;
  int h_;
};

}  // namespace

bool draw_empty_canvas(CA_RASTER& raster) {
  const int w = raster.width();
  const int h = raster.height();
  if (!raster.valid() || w < 1 || h < 1) return true;
  const int right = w - 1;
  const int bottom = h - 1;
  std::vector<Span> down, up;
  std::vector<int> row;
  try {
    down.resize(static_cast<size_t>(h));
    up.resize(static_cast<size_t>(h));
    row.resize(static_cast<size_t>(w));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The diagonals, in the order and direction the editor has always drawn
  // them; the frame is rect(0, 0, right, bottom).
  cover(down, 0, 0, right, bottom);
  cover(up, 0, bottom, right, 0);
  constexpr int kWhite = 0xFFFFFF;
  constexpr int kBlack = 0;
  for (int y = 0; y < h; ++y) {
    const bool edge = y == 0 || y == bottom;
    for (int x = 0; x < w; ++x) row[static_cast<size_t>(x)] = edge ? kBlack : kWhite;
    row[0] = kBlack;
    row[static_cast<size_t>(right)] = kBlack;
    for (const Span& s : {down[static_cast<size_t>(y)], up[static_cast<size_t>(y)]})
      for (int x = s.first; x <= s.last; ++x) row[static_cast<size_t>(x)] = kBlack;
    raster.put_row(0, y, row.data(), w);
  }
  return true;
}

void empty_canvas_rgb(unsigned char* rgb, int w, int h) {
  if (rgb == nullptr || w < 1 || h < 1) return;
  RGB_BYTES raster(rgb, w, h);
  draw_empty_canvas(raster);
}
