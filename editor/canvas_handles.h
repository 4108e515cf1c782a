// The handles of the preview canvas: the selected attractor's extent drawn
// as a thin outline over the picture - the circle of a POINT's size, a
// ring's inner and outer edge, an ellipse and its axes at its angle, a
// bar's two edges - so that the user sees what a drag changes. Drawn on
// the screen's copy of the picture only, never into the picture itself.
#pragma once

#include <allegro.h>

class CA_GLOBAL;

// Draws the outline of a, an attractor of a document of doc_w x doc_h, for
// the picture whose top-left pixel is at (x0, y0) of bmp, within bmp's
// clipping rectangle. Each line is black with a white line beside it
// (outside a curve), so that it shows on light and dark pictures alike.
// Types without an extent of that kind (GLOBAL, POLYNOMIAL) and outlines
// far larger than any view draw nothing.
void draw_handles(BITMAP* bmp, const CA_GLOBAL* a, int x0, int y0, int doc_w, int doc_h);
