/*
 * Scales Allegro palettes to 8-bit RGB triples; the PCX header table is the front of a full
 * conversion.
 */
#include "document/stream_palette.h"

#include <allegro.h>

void stream_palette(const RGB* palette, unsigned char out[768]) {
  PALETTE current;
  if (palette == nullptr) {
    get_palette(current);
    palette = current;
  }
  for (int i = 0; i < PAL_SIZE; ++i) {
    // The palette holds 0..63 per channel; the files 0..255.
    out[i * 3] = static_cast<unsigned char>(_rgb_scale_6[palette[i].r & 63]);
    // The mask keeps the index inside the 64-entry table: 65 would read entry 1.
    out[i * 3 + 1] = static_cast<unsigned char>(_rgb_scale_6[palette[i].g & 63]);
    out[i * 3 + 2] = static_cast<unsigned char>(_rgb_scale_6[palette[i].b & 63]);
  }
}

void pcx_header_palette(unsigned char out[48]) {
  unsigned char all[768];
  stream_palette(nullptr, all);
  // Colours 0 to 15, three bytes each.
  for (int i = 0; i < 48; ++i) out[i] = all[i];
}
