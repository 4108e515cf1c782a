// Drawing helpers shared by the preview, the image export and the headless
// render command. The render itself is CA_LIST::render.
#pragma once

struct BITMAP;

// White, a black frame and both diagonals; nothing for a null bitmap.
void draw_empty_canvas(BITMAP* bitmap);
