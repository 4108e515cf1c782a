// Drawing helpers of the drawing half: the preview, the image export and
// whatever else draws into a library bitmap. The render itself is
// CA_LIST::render.
#pragma once

struct BITMAP;

// The empty-canvas picture (document/empty_canvas.h) over the whole bitmap;
// nothing for a null bitmap.
void draw_empty_canvas(BITMAP* bitmap);
