// The graphics library's side of the streamed writers.
#pragma once

// The 16-colour table that every PCX header carries, as PICTURE_STREAM::begin
// takes it: the library's PCX writer fills it from the current palette, so
// this does too, and both write the same file.
void pcx_header_palette(unsigned char out[48]);
