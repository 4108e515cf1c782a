// GRADIENT_GEN on top of the document: the attractors live in a CA_LIST and
// every picture comes from CA_LIST::render, the render path of the editor and
// of talvoric-render, so the pixels are theirs.
#include <talvoric/gradient_gen.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "document/ca_list.h"
#include "document/ca_raster.h"
#include "document/ca_stream_raster.h"
#include "document/picture_stream.h"
#include "document/replace_file.h"
#include "document/empty_canvas.h"

namespace {

constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 240;
constexpr int kLargestSide = 65535;  // what the picture writers accept

// The caller's buffer of red, green and blue bytes, as a raster.
class RGB_RASTER : public CA_RASTER {
 public:
  RGB_RASTER(unsigned char* rgb, int w, int h, CA_PIXEL_FORM form)
      : rgb_(rgb), w_(w), h_(h), form_(form) {}
  CA_PIXEL_FORM pixel_form() const override { return form_; }
  bool valid() const override { return true; }
  int width() const override { return w_; }
  int height() const override { return h_; }
  int get_rgb(int x, int y) const override {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    const unsigned char* p = at(x, y);
    return (p[0] << 16) | (p[1] << 8) | p[2];
  }
  void put_row(int x, int y, const int* packed, int count) override {
    if (y < 0 || y >= h_) return;
    for (int i = 0; i < count; ++i, ++x) {
      if (x < 0 || x >= w_) continue;
      unsigned char* p = at(x, y);
      p[0] = static_cast<unsigned char>((packed[i] >> 16) & 0xFF);
      p[1] = static_cast<unsigned char>((packed[i] >> 8) & 0xFF);
      p[2] = static_cast<unsigned char>(packed[i] & 0xFF);
    }
  }

 private:
  unsigned char* at(int x, int y) const {
    return rgb_ + (static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 3;
  }
  unsigned char* rgb_;
  int w_;
  int h_;
  CA_PIXEL_FORM form_;
};

// About a mebibyte of pixels per band of rows written at once, as
// talvoric-render writes them: few writes, little memory.
int band_rows(int w, int h) {
  const long rows = (1L << 20) / (static_cast<long>(w) * 4);
  return static_cast<int>(std::max(1L, std::min(static_cast<long>(h), rows)));
}

// A 24-bit BMP keeps its sizes in 32 bits; a bigger one cannot be written.
bool bmp_fits(int w, int h) {
  const unsigned long long row = (static_cast<unsigned long long>(w) * 3 + 3) / 4 * 4;
  return 54 + row * static_cast<unsigned long long>(h) <= 0xFFFFFFFFULL;
}

}  // namespace

struct GRADIENT_GEN::IMPL {
  CA_LIST list;  // the attractors; its own canvas size is not used
  // The lines as they were accepted: a copy parses them again, so that it
  // holds the very same attractors, not ones rebuilt from rounded numbers.
  std::vector<std::string> lines;
  // A render prepares the attractors' tables inside the list, so renders of
  // one object take turns.
  std::mutex render_lock;
};

GRADIENT_GEN::GRADIENT_GEN() noexcept
    : impl_(nullptr), w_(kDefaultWidth), h_(kDefaultHeight) {}

GRADIENT_GEN::~GRADIENT_GEN() { delete impl_; }

GRADIENT_GEN::GRADIENT_GEN(const GRADIENT_GEN& other)
    : impl_(nullptr), w_(other.w_), h_(other.h_), dither_(other.dither_) {
  if (other.impl_ == nullptr) return;
  impl_ = new IMPL;
  try {
    impl_->lines = other.impl_->lines;
    for (const std::string& l : impl_->lines) {
      // Lines that parsed once parse again; only a lack of memory stops one.
      if (impl_->list.add_line(l) != 0) throw std::bad_alloc();
    }
  } catch (...) {
    delete impl_;
    throw;
  }
}

GRADIENT_GEN& GRADIENT_GEN::operator=(const GRADIENT_GEN& other) {
  if (this != &other) {
    GRADIENT_GEN copy(other);
    *this = std::move(copy);
  }
  return *this;
}

GRADIENT_GEN::GRADIENT_GEN(GRADIENT_GEN&& other) noexcept
    : impl_(other.impl_), w_(other.w_), h_(other.h_), dither_(other.dither_) {
  other.impl_ = nullptr;
  other.w_ = kDefaultWidth;
  other.h_ = kDefaultHeight;
  other.dither_ = false;
}

GRADIENT_GEN& GRADIENT_GEN::operator=(GRADIENT_GEN&& other) noexcept {
  if (this != &other) {
    delete impl_;
    impl_ = other.impl_;
    w_ = other.w_;
    h_ = other.h_;
    dither_ = other.dither_;
    other.impl_ = nullptr;
    other.w_ = kDefaultWidth;
    other.h_ = kDefaultHeight;
    other.dither_ = false;
  }
  return *this;
}

void GRADIENT_GEN::set_w(int w) { w_ = w; }
void GRADIENT_GEN::set_h(int h) { h_ = h; }
int GRADIENT_GEN::get_w() const { return w_; }
int GRADIENT_GEN::get_h() const { return h_; }
void GRADIENT_GEN::set_dither(bool on) { dither_ = on; }
bool GRADIENT_GEN::get_dither() const { return dither_; }

bool GRADIENT_GEN::add_ca(const char* line) {
  if (line == nullptr) return false;
  try {
    if (impl_ == nullptr) impl_ = new IMPL;
    impl_->lines.emplace_back(line);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (impl_->list.add_line(impl_->lines.back()) != 0) {
    impl_->lines.pop_back();
    return false;
  }
  return true;
}

bool GRADIENT_GEN::render_rgb(unsigned char* rgb) const {
  if (rgb == nullptr || w_ < 1 || h_ < 1) return false;
  int result = -2;
  if (impl_ != nullptr) {
    RGB_RASTER raster(rgb, w_, h_, dither_ ? CA_PIXELS_DITHERED : CA_PIXELS_PLAIN);
    std::lock_guard<std::mutex> turn(impl_->render_lock);
    result = impl_->list.render(raster, 0, 0, w_, h_, 0.0, nullptr, 0.0, nullptr, 0.0);
    if (result == 0 && !impl_->list.left_out().empty()) result = 6;
  }
  if (result == 0) return true;
  empty_canvas_rgb(rgb, w_, h_);
  return false;
}

namespace {

// Renders list into the picture stream in one go, each band of rows written
// as soon as the render has drawn it; false when it cannot be rendered or a
// band cannot be written.
bool stream_bands(CA_LIST& list, PICTURE_STREAM& stream, int w, int h, CA_PIXEL_FORM form) {
  std::unique_ptr<CA_STREAM_RASTER> raster;
  try {
    raster = std::make_unique<CA_STREAM_RASTER>(stream, w, h, band_rows(w, h), form);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (list.render(*raster, 0, 0, w, h, 0.0, nullptr, 0.0, nullptr, 0.0) != 0) return false;
  // An attractor that could not be prepared would be missing from the
  // picture: that is no picture of the gradient.
  if (!list.left_out().empty()) return false;
  return raster->finish() && stream.finish();
}

}  // namespace

bool GRADIENT_GEN::write_png(const char* path) const { return write_picture(path, PNG_8); }

bool GRADIENT_GEN::write_png16(const char* path) const { return write_picture(path, PNG_16); }

bool GRADIENT_GEN::write_bmp(const char* path) const { return write_picture(path, BMP_8); }

bool GRADIENT_GEN::write_picture(const char* path, KIND kind) const {
  const bool png = kind != BMP_8;
  if (path == nullptr || *path == '\0' || impl_ == nullptr) return false;
  if (w_ < 1 || h_ < 1 || w_ > kLargestSide || h_ > kLargestSide) return false;
  if (!png && !bmp_fits(w_, h_)) return false;
  std::lock_guard<std::mutex> turn(impl_->render_lock);
  if (impl_->list.count() < 1) return false;

  // The new picture goes to a file beside the old one and replaces it only
  // when complete; leaving before commit() removes it again.
  REPLACEMENT_FILE out;
  if (!out.open(path)) return false;
  PICTURE_STREAM stream;
  const CA_PIXEL_FORM form =
      kind == PNG_16 ? CA_PIXELS_DEEP : dither_ ? CA_PIXELS_DITHERED : CA_PIXELS_PLAIN;
  const bool begun = kind == PNG_16
                         ? stream.begin_deep(out.stream(), w_, h_)
                         : stream.begin(out.stream(), png ? STREAM_PNG : STREAM_BMP, w_, h_,
                                        nullptr, nullptr, form == CA_PIXELS_DITHERED);
  if (!begun) return false;
  if (!stream_bands(impl_->list, stream, w_, h_, form)) return false;
  return out.commit();
}
