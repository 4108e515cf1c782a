// The window icons: the pictures of data/icon.mivo that the build draws
// with talvoric-render at a few sizes, as BMP files, built into the editor
// (cmake/embed_icons.cmake writes their source).
#pragma once

#include <cstddef>

struct WINDOW_ICON_FILE {
  const unsigned char* bytes;
  size_t size;
};

extern const WINDOW_ICON_FILE window_icon_files[];
extern const size_t window_icon_file_count;
