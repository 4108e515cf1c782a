/*
 * Packs the current palette's first 16 colours into 48 bytes, in red, green, blue order.
 */
#include "document/stream_palette.h"

#include <allegro.h>

void pcx_header_palette(unsigned char out[48]) {
  PALETTE pal;
  get_palette(pal);
  for (int i = 0; i < 16; ++i) {
    // The palette holds 0..63 per channel; the header 0..255.
    out[i * 3] = static_cast<unsigned char>(_rgb_scale_6[pal[i].r & 63]);
    // The mask keeps the index within the table's 64 entries.
    out[i * 3 + 1] = static_cast<unsigned char>(_rgb_scale_6[pal[i].g & 63]);
    out[i * 3 + 2] = static_cast<unsigned char>(_rgb_scale_6[pal[i].b & 63]);
  }
}
