// The largest side of every picture the editor makes - the preview canvas,
// an exported image, a picture of talvoric-render - and the limit that keeps
// a side to it: 4096 x 4096 pixels, 64 MiB at 32 bits. A project file may
// say any size up to 2^31 - 1 a side; pictures never grow past this.
#pragma once

constexpr int PICTURE_MAX_SIDE = 4096;

// The most pixels of one picture: a square of the largest side.
constexpr int PICTURE_MAX_PIXELS = PICTURE_MAX_SIDE * PICTURE_MAX_SIDE;

// v limited to 1..PICTURE_MAX_SIDE.
constexpr int limit_picture_side(long v) {
  return static_cast<int>(v < 1 ? 1 : v > PICTURE_MAX_SIDE ? PICTURE_MAX_SIDE : v);
}
