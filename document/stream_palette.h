// The graphics library's palettes for the picture writers
// (document/picture_stream.h), which take colours as 0..255 bytes.
#pragma once

struct RGB;

// The 256 colours of palette (null: the current palette) as red, green,
// blue 0..255, as the library's own writers scale them: 768 bytes.
void stream_palette(const RGB* palette, unsigned char out[768]);

// The 16-colour table that every PCX header carries, as PICTURE_STREAM::begin
// takes it: the library's PCX writer fills it from the current palette, so
// this does too, and both write the same file.
void pcx_header_palette(unsigned char out[48]);
