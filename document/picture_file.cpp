#include "document/picture_file.h"

#include <allegro.h>
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "document/replace_file.h"

namespace {

// The library's writers see the temporary file through a packfile of their
// own; reading is never asked of it. Closing is left to REPLACEMENT_FILE.
int pf_close(void*) { return 0; }
int pf_getc(void*) { return EOF; }
int pf_ungetc(int, void*) { return EOF; }
long pf_fread(void*, long, void*) { return 0; }
int pf_putc(int c, void* file) { return std::fputc(c, static_cast<std::FILE*>(file)); }
long pf_fwrite(const void* p, long n, void* file) {
  if (n <= 0) return 0;
  return static_cast<long>(
      std::fwrite(p, 1, static_cast<size_t>(n), static_cast<std::FILE*>(file)));
}
int pf_fseek(void* file, int offset) {
  return std::fseek(static_cast<std::FILE*>(file), offset, SEEK_CUR);
}
int pf_feof(void* file) { return std::feof(static_cast<std::FILE*>(file)); }
int pf_ferror(void* file) { return std::ferror(static_cast<std::FILE*>(file)); }

const PACKFILE_VTABLE kFileVtable = {pf_close, pf_getc,  pf_ungetc, pf_fread, pf_putc,
                                     pf_fwrite, pf_fseek, pf_feof,   pf_ferror};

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

int run_writer(PICTURE_FORMAT format, PACKFILE* f, BITMAP* picture, const RGB* palette) {
  switch (format) {
    case PICTURE_BMP: return save_bmp_pf(f, picture, palette);
    case PICTURE_PCX: return save_pcx_pf(f, picture, palette);
    case PICTURE_TGA: return save_tga_pf(f, picture, palette);
  }
  return -1;
}

}  // namespace

bool picture_format_of(const char* path, PICTURE_FORMAT& format) {
  if (path == nullptr) return false;
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(path, '.');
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

  // Opaque everywhere: a 32-bit picture would carry its unused byte as an
  // alpha of 0 in a TGA, so every true-colour picture becomes 24-bit first.
  OwnedBitmap opaque;
  BITMAP* to_write = picture;
  if (bitmap_color_depth(picture) > 8 && bitmap_color_depth(picture) != 24) {
    opaque.bmp = create_24_bit(picture->w, picture->h);
    if (opaque.bmp == nullptr) {
      errno = ENOMEM;
      return -1;
    }
    blit(picture, opaque.bmp, 0, 0, 0, 0, picture->w, picture->h);
    to_write = opaque.bmp;
  }

  REPLACEMENT_FILE out;
  if (!out.open(path)) return -1;
  PACKFILE* const packfile = pack_fopen_vtable(&kFileVtable, out.stream());
  if (packfile == nullptr) {
    errno = ENOMEM;
    return -1;
  }
  // The writers report a failure through the library's errno, which may
  // still hold an old value.
  *allegro_errno = 0;
  const int written = run_writer(format, packfile, to_write, palette);
  const int writer_errno = *allegro_errno;
  pack_fclose(packfile);
  if (written != 0) {
    errno = writer_errno != 0 ? writer_errno : EIO;
    return -1;
  }
  if (still_wanted != nullptr && !still_wanted()) return -2;
  return out.commit() ? 0 : -1;
}
