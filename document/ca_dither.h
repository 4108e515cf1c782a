// The dither of 8-bit pictures: a fixed threshold in 0..1 for every pixel,
// added to each channel's sum before it is truncated (CA_PIXELS_DITHERED in
// document/ca_raster.h).
//
// The thresholds repeat every 16 pixels across and down. Within the tile
// every one of the 256 values (k + 0.5) / 256 comes once, so any 16 x 16
// block of the picture - wherever it starts - holds each of them once: over
// such a block of one colour the mean of the channels is that colour's sums
// to within 1/512, and over a smooth fade it stays close to the sums'. The
// values are spread as blue noise (a void-and-cluster ranking on the torus,
// with a Gaussian filter of 1.5 pixels), so no pattern of lines or
// crosses shows, as ordered dithers show them.
#pragma once

// The rank of each pixel of the tile, 0..255, row by row.
extern const unsigned char dither_ranks[16][16];

// The threshold of the pixel at (x, y) of the picture, x and y not below 0:
// (rank + 0.5) / 256, the same at every render of every picture.
inline double dither_threshold(int x, int y) {
  return (dither_ranks[y & 15][x & 15] + 0.5) / 256.0;
}
