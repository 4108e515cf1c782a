// The graphics library's own BMP, PCX and TGA writers, as the editor used
// them before it had one set of writers of its own: a true-colour picture
// turned into 24 bits first, an 8-bit one with its palette. The files they
// write are what every picture the editor, talvoric-render and the generator
// library write must be, byte for byte.
#pragma once

#include <allegro.h>

#include <string>

#include "document/picture_file.h"

// Writes picture to path with the library's writer for format; 0 on success.
inline int library_write_picture(const std::string& path, BITMAP* picture, PICTURE_FORMAT format,
                                 const RGB* palette) {
  BITMAP* opaque = nullptr;
  BITMAP* to_write = picture;
  if (bitmap_color_depth(picture) > 8 && bitmap_color_depth(picture) != 24) {
    opaque = create_bitmap_ex(24, picture->w, picture->h);
    if (opaque == nullptr) return -1;
    blit(picture, opaque, 0, 0, 0, 0, picture->w, picture->h);
    to_write = opaque;
  }
  int result = -1;
  switch (format) {
    case PICTURE_BMP: result = save_bmp(path.c_str(), to_write, palette); break;
    case PICTURE_PCX: result = save_pcx(path.c_str(), to_write, palette); break;
    case PICTURE_TGA: result = save_tga(path.c_str(), to_write, palette); break;
  }
  if (opaque != nullptr) destroy_bitmap(opaque);
  return result;
}
