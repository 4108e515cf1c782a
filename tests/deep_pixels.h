// What 16-bit and dithered pictures are checked against: the exact sums of a
// document's attractors, worked out here one pixel and one attractor at a
// time through CA_GLOBAL::contribute (not the render's row path), and PNG
// files read back with libpng.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/ca_list.h"
#include "model/ca_colour.h"
#include "model/ca_global.h"

// The sums of every pixel of a w x h picture of list, row by row; the list
// must have been rendered at that size once (so that its attractors are
// prepared for it).
inline std::vector<CA_ACCUM> exact_sums(CA_LIST& list, int w, int h) {
  std::vector<CA_ACCUM> sums(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      CA_ACCUM acc;
      for (int i = 0; i < list.count(); ++i) list.get(i)->contribute(x, y, acc);
      sums[static_cast<size_t>(y) * w + x] = acc;
    }
  }
  return sums;
}

// A PNG as read back: its size, bits a channel and samples (red, green,
// blue a pixel, row by row).
struct READ_PNG {
  int w = 0;
  int h = 0;
  int depth = 0;
  int colour_type = -1;
  std::vector<unsigned> samples;
  unsigned at(int x, int y, int channel) const {
    return samples[(static_cast<size_t>(y) * w + x) * 3 + channel];
  }
};

// False when libpng cannot read path as an RGB picture of 8 or 16 bits.
inline bool read_png(const std::string& path, READ_PNG& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    out.w = static_cast<int>(png_get_image_width(png, info));
    out.h = static_cast<int>(png_get_image_height(png, info));
    out.depth = png_get_bit_depth(png, info);
    out.colour_type = png_get_color_type(png, info);
    if (out.colour_type == PNG_COLOR_TYPE_RGB && (out.depth == 8 || out.depth == 16)) {
      const size_t bytes = static_cast<size_t>(out.depth / 8);
      std::vector<unsigned char> row(static_cast<size_t>(out.w) * 3 * bytes);
      out.samples.assign(static_cast<size_t>(out.w) * out.h * 3, 0);
      for (int y = 0; y < out.h; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (size_t i = 0; i < static_cast<size_t>(out.w) * 3; ++i) {
          const unsigned v = bytes == 2 ? (row[2 * i] << 8) | row[2 * i + 1] : row[i];
          out.samples[static_cast<size_t>(y) * out.w * 3 + i] = v;
        }
      }
      png_read_end(png, nullptr);
      ok = true;
    }
  }
  png_destroy_read_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr,
                          nullptr);
  std::fclose(f);
  return ok;
}

// The 16-bit samples the rule gives the exact sums.
inline std::vector<unsigned> deep_samples(const std::vector<CA_ACCUM>& sums) {
  std::vector<unsigned> out;
  out.reserve(sums.size() * 3);
  for (const CA_ACCUM& a : sums) {
    out.push_back(static_cast<unsigned>(deep_channel(a.r)));
    out.push_back(static_cast<unsigned>(deep_channel(a.g)));
    out.push_back(static_cast<unsigned>(deep_channel(a.b)));
  }
  return out;
}
