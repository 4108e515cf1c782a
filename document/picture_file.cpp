/*
 * Turns a library bitmap into a picture file by feeding its rows, top first, to a PICTURE_STREAM
 * that writes into a REPLACEMENT_FILE. The bitmap's depth picks the path: 8 bits go out as palette
 * indices, 24 bits as packed colours, and other depths are first copied into a 24-bit bitmap. The
 * order is fixed: open, begin, rows, finish, then commit, and a return before commit leaves the
 * output unreplaced. The row writers report lack of memory through errno, which write_picture
 * reads when the stream holds no error of its own.
 */
#include "document/picture_file.h"

#include <allegro.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "document/picture_stream.h"
#include "document/replace_file.h"
#include "document/stream_palette.h"

namespace {

// Owns one bitmap.
struct OwnedBitmap {
  BITMAP* bmp = nullptr;
  ~OwnedBitmap() {
    if (bmp != nullptr) destroy_bitmap(bmp);
  }
};

// The library computes a bitmap's byte count in an int; anything larger
// would come back too small rather than fail.
BITMAP* create_24_bit(int w, int h) {
  const long long bytes = static_cast<long long>(w) * h * 3;
  if (w < 1 || h < 1 || bytes > INT_MAX) return nullptr;
  return create_bitmap_ex(24, w, h);
}

STREAM_FORMAT stream_format(PICTURE_FORMAT format) {
  switch (format) {
    case PICTURE_BMP: return STREAM_BMP;
    case PICTURE_PCX: return STREAM_PCX;
    case PICTURE_TGA: return STREAM_TGA;
  }
  return STREAM_BMP;
}

// About a mebibyte of rows handed to the writer at once.
int band_rows(int row_bytes, int h) {
  // At least one row, at most the whole picture: a row of 4096 pixels at 4 bytes is 16384 bytes,
  // which gives bands of 64 rows.
  return std::max(1, std::min(h, static_cast<int>((1L << 20) / std::max(row_bytes, 1))));
}

// The rows of a 24-bit bitmap as packed colours, a band at a time.
bool write_true_colour(PICTURE_STREAM& stream, BITMAP* picture) {
  const int w = picture->w;
  const int h = picture->h;
  const int band = band_rows(w * 4, h);
  std::vector<int> packed;
  try {
    packed.resize(static_cast<size_t>(w) * static_cast<size_t>(band));
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return false;
  }
  for (int top = 0; top < h; top += band) {
    // The last band may be shorter: 100 rows in bands of 64 go out as 64 and then 36.
    const int rows = std::min(band, h - top);
    for (int y = 0; y < rows; ++y) {
      int* out = packed.data() + static_cast<size_t>(y) * w;
      for (int x = 0; x < w; ++x) {
        const int c = getpixel(picture, x, top + y);
        out[x] = (getr24(c) << 16) | (getg24(c) << 8) | getb24(c);
      }
    }
    if (!stream.write_rows(packed.data(), rows, w)) return false;
  }
  return true;
}

// The rows of an 8-bit bitmap as palette indices.
bool write_indices(PICTURE_STREAM& stream, BITMAP* picture) {
  const int w = picture->w;
  std::vector<unsigned char> row;
  try {
    row.resize(static_cast<size_t>(w));
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return false;
  }
  for (int y = 0; y < picture->h; ++y) {
    for (int x = 0; x < w; ++x) row[static_cast<size_t>(x)] = static_cast<unsigned char>(getpixel(picture, x, y));
    if (!stream.write_index_rows(row.data(), 1, w)) return false;
  }
  return true;
}

}  // namespace

bool picture_format_of(const char* path, PICTURE_FORMAT& format) {
  if (path == nullptr) return false;
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(path, '.');
  // A dot before the last slash belongs to a folder: "a.b/picture" has no extension.
  if (dot == nullptr || (slash != nullptr && dot < slash)) return false;
  const char* ext = dot + 1;
  if (strcasecmp(ext, "bmp") == 0) {
    format = PICTURE_BMP;
  } else if (strcasecmp(ext, "pcx") == 0) {
    format = PICTURE_PCX;
  } else if (strcasecmp(ext, "tga") == 0) {
    format = PICTURE_TGA;
  } else {
    return false;
  }
  return true;
}

int write_picture(const char* path, BITMAP* picture, PICTURE_FORMAT format, const RGB* palette,
                  bool (*still_wanted)()) {
  if (picture == nullptr || picture->w < 1 || picture->h < 1) {
    errno = EINVAL;
    return -1;
  }
  const bool indexed = bitmap_color_depth(picture) == 8;

  // Opaque everywhere, in the library's own 24 bits: a true-colour picture
  // of another depth is turned into 24 bits first, as its writers would.
  OwnedBitmap opaque;
  // Either the caller's bitmap or the converted copy; only the copy belongs to opaque, which frees
  // it on every return.
  BITMAP* to_write = picture;
  if (!indexed && bitmap_color_depth(picture) != 24) {
    opaque.bmp = create_24_bit(picture->w, picture->h);
    if (opaque.bmp == nullptr) {
      errno = ENOMEM;
      return -1;
    }
    blit(picture, opaque.bmp, 0, 0, 0, 0, picture->w, picture->h);
    to_write = opaque.bmp;
  }
  unsigned char colours[768];
  stream_palette(palette, colours);

  REPLACEMENT_FILE out;
  if (!out.open(path)) return -1;
  PICTURE_STREAM stream;
  // Cleared so that a value left by earlier calls is not taken for the reason of a failure below.
  errno = 0;
  const STREAM_FORMAT f = stream_format(format);
  bool written = indexed ? stream.begin_indexed(out.stream(), f, to_write->w, to_write->h, colours)
                         : stream.begin(out.stream(), f, to_write->w, to_write->h, nullptr, colours);
  written = written && (indexed ? write_indices(stream, to_write) : write_true_colour(stream, to_write));
  written = written && stream.finish();
  if (!written) {
    // The stream's own error comes first, then errno, then EIO, so a failed write never reports an
    // errno of zero.
    const int err = stream.error_number() != 0 ? stream.error_number() : errno;
    errno = err != 0 ? err : EIO;
    return -1;
  }
  // Asked after finish but before commit, the last point where the picture can still be dropped
  // without replacing the old file.
  if (still_wanted != nullptr && !still_wanted()) return -2;
  return out.commit() ? 0 : -1;
}
