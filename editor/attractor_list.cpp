// The attractor list of the main dialog (object 42): the document's
// attractors with their colour, type and mode, the selection, scrolling, and
// the row moves, which change the document through the edit history.
#include "editor/attractor_list.h"

#include <string>

#include "document/ca_list.h"
#include "editor/controls.h"
#include "editor/dialog_key.h"
#include "editor/dialogs.h"
#include "editor/edit_history.h"
#include "editor/gui_state.h"
#include "editor/panel.h"
#include "editor/selection.h"
#include "model/ca_colour.h"
#include "resources/data_file.h"

namespace {

// -1 without a document or without attractors, else the number of rows.
int row_count(const DIALOG* d) {
  const CA_LIST* const list = static_cast<const CA_LIST*>(d->dp);
  return list != nullptr ? list->count() : -1;
}

// Keeps the selection and the first visible row inside the list; a list
// that has rows always has a selection.
void keep_rows_valid(DIALOG* d, int n) { keep_list_rows_valid(n, d->d1, d->d2); }

// A row limited to the list; -1 stays -1 when the list has no rows.
int clamp_row(int row, int lo, int n) { return n == -1 ? -1 : clamp_int(lo, row, n - 1); }

// A data-file picture, or null when the data file is not loaded or the
// object there is not a picture.
BITMAP* data_picture(int index) {
  if (data_file == nullptr || index < 0 || index >= DATA_OBJECT_COUNT) return nullptr;
  const DATAFILE& object = data_file[index];
  return object.type == DAT_BITMAP ? static_cast<BITMAP*>(object.dat) : nullptr;
}

void draw_attractor_list(const DIALOG* d, int n) {
  BITMAP* const bmp = gui_get_screen();
  const CA_LIST* const list = static_cast<const CA_LIST*>(d->dp);
  int cx1, cy1, cx2, cy2;
  get_clip_rect(bmp, &cx1, &cy1, &cx2, &cy2);
  const int clip_was_on = get_clip_state(bmp);

  const int black = makecol(0, 0, 0);
  const int x = d->x, y = d->y, w = d->w, h = d->h;
  rectfill(bmp, x, y, x + w - 1, y + h - 1, makecol(255, 255, 255));
  rect(bmp, x, y, x + w - 1, y + h - 1,
       (d->flags & D_GOTFOCUS) != 0 ? makecol(128, 255, 128) : black);
  set_clip_rect(bmp, x + 1, y + 1, x + w - 2, y + h - 2);

  const int th = text_height(font);
  for (int i = 0; i < n; ++i) {
    const int row = d->d2 + i;
    if (row >= n || i * ATTRACTOR_ROW_HEIGHT + 1 > h) break;
    const CA_GLOBAL* const a = list->get(row);
    if (a == nullptr) break;
    const int ry = y + i * ATTRACTOR_ROW_HEIGHT;
    if (row == d->d1) rectfill(bmp, x + 1, ry + 2, x + w, ry + 25, makecol(255, 196, 0));

    rectfill(bmp, x + 3, ry + 3, x + 25, ry + 24, makecol(a->get_r(), a->get_g(), a->get_b()));
    rect(bmp, x + 2, ry + 2, x + 25, ry + 25, black);

    const int type = a->get_type();
    if (type >= 0 && type < CA_TYPE_COUNT) {
      BITMAP* const icon = data_picture(DATA_TYPE_ICON + type);
      if (icon != nullptr) blit(icon, bmp, 0, 0, x + 28, ry + 2, icon->w, icon->h);
    }
    const int mode = a->get_mode();
    if (mode == CA_MODE_ATTRACT || mode == CA_MODE_ABSORB) {
      BITMAP* const icon = data_picture(DATA_MODE_ICON + mode);
      if (icon != nullptr) blit(icon, bmp, 0, 0, x + 54, ry + 2, icon->w, icon->h);
    }

    const std::string label = list->describe(row);
    char text[512];
    const char* const gui_text = uconvert(label.c_str(), U_ASCII, text, U_CURRENT, sizeof text);
    textout_ex(bmp, font, gui_text, x + 80, ry + 14 - th / 2, black, -1);
  }

  set_clip_rect(bmp, cx1, cy1, cx2, cy2);
  set_clip_state(bmp, clip_was_on);
}

// Swaps the selected row's attractor with the one by (-1 up, 1 down), moves
// the selection with it and keeps it in view; false when there is no such
// row. The document's rows move through the edit history's door as one step
// (whose view after it is the moved selection); a list shown for another
// document (in a test) swaps that one's.
bool move_row(DIALOG* d, int by, int n) {
  CA_LIST* const shown = static_cast<CA_LIST*>(d->dp);
  if (shown == nullptr) return false;
  bool moved = false;
  const auto swap = [d, by, n, &moved](CA_LIST& list) {
    if (list.swap(d->d1, d->d1 + by) != 0) return false;
    d->d1 += by;
    if (by < 0 && d->d1 < d->d2) d->d2 = clamp_row(d->d2 - 1, 0, n);
    if (by > 0 && d->d1 >= d->h / ATTRACTOR_ROW_HEIGHT + d->d2) d->d2 = clamp_row(d->d2 + 1, 0, n);
    moved = true;
    return true;
  };
  if (shown == &document) {
    edit_document(EDIT_ROW_MOVE, swap);
    return moved;
  }
  return swap(*shown);
}

}  // namespace

int d_attractor_list_proc(int msg, DIALOG* d, int c) {
  const int n = row_count(d);
  keep_rows_valid(d, n);

  switch (msg) {
    case MSG_GET_SELECTION:
      return d->d1;
    case MSG_WANTFOCUS:
      return D_WANTFOCUS;
    case MSG_START:
    case MSG_REFRESH_PANEL:
      refresh_panel();
      return D_REDRAW;
    case MSG_LRELEASE:
      // The row under the pointer, never above the first visible one.
      d->d1 = clamp_row((gui_mouse_y() - d->y - 1) / ATTRACTOR_ROW_HEIGHT + d->d2, d->d2, n);
      return object_message(d, MSG_REFRESH_PANEL, 0);
    case MSG_CHAR:
    case MSG_UCHAR: {
      const DIALOG_KEY k = dialog_key(msg, c);
      if (k.scancode == KEY_UP) {
        object_message(d, MSG_SCROLL_UP, 0);
      } else if (k.scancode == KEY_DOWN) {
        object_message(d, MSG_SCROLL_DOWN, 0);
      } else if (k.scancode == KEY_SPACE || k.scancode == KEY_ENTER) {
        // The first visible row becomes the selection.
        d->d1 = clamp_row(d->d2, 0, n);
        object_message(d, MSG_REFRESH_PANEL, 0);
        broadcast_dialog_message(MSG_DRAW, 0);
      } else {
        return D_O_K;
      }
      return D_USED_CHAR;
    }
    case MSG_WHEEL:
      d->d2 = clamp_row(d->d2 - c, 0, n);
      return D_REDRAWME;
    case MSG_SCROLL_UP:
      d->d2 = clamp_row(d->d2 - 1, 0, n);
      return D_REDRAWME;
    case MSG_SCROLL_DOWN:
      d->d2 = clamp_row(d->d2 + 1, 0, n);
      return D_REDRAWME;
    case MSG_MOVE_UP:
      return move_row(d, -1, n) ? D_REDRAWME : D_O_K;
    case MSG_MOVE_DOWN:
      return move_row(d, 1, n) ? D_REDRAWME : D_O_K;
    case MSG_DRAW:
      draw_attractor_list(d, n);
      return D_O_K;
  }
  return D_O_K;
}
