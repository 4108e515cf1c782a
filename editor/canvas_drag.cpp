// The steps of a drag on the preview canvas (editor/canvas_drag.h).
//
// Sections: [state] [the visible part] [steps]
#include "editor/canvas_drag.h"

#include <algorithm>
#include <chrono>

#include "document/ca_list.h"
#include "document/ca_target.h"
#include "editor/canvas.h"
#include "editor/dialogs.h"
#include "editor/edit_history.h"
#include "editor/gui_state.h"
#include "editor/panel.h"
#include "editor/preview.h"

bool (*drag_render_goes_on)(bool refining) = nullptr;
double drag_give_up_ms = 30.0;

namespace {

// ---------------------------------------------------------------------------
// [state]

typedef bool (*tool_values)(int px, int py, int row, CANVAS_TOOL_VALUES& out);

struct DRAG {
  bool active = false;
  DIALOG* canvas = nullptr;
  tool_values values = nullptr;
  int row = -1;
  int px = 0, py = 0;  // the pointer's picture pixel at the last step
  bool moved = false;  // the values follow the pointer: a live change is open
  CANVAS_TOOL_VALUES shown;  // the rows the live values went into
  int step = 1;        // of the renders while the pointer moves
  bool coarse = false; // the visible part shows a render coarser than 1
  // The preview showed the whole picture of the document when the drag
  // began: a cancel then only needs to draw the visible part again.
  bool picture_was_current = false;
};
DRAG drag;

// The pixels of a render may take this share of a frame of 16 ms: the rest
// goes to the fields, the list, the canvas and the copy to the screen.
constexpr double kPixelBudgetMs = 10.0;
constexpr int kCoarsestStep = 4;

// How often a long render of the drag lets the screen be shown.
constexpr double kRenderReportMs = 25.0;

typedef std::chrono::steady_clock wall;

// When the pixel pass of the current render began: its first report comes
// once every attractor is prepared, before any pixel.
wall::time_point pixels_began;
bool pixels_begun = false;
bool refining_now = false;
// The render under way may be given up for a coarser one, and was.
bool may_give_up = false;
bool gave_up = false;

// ---------------------------------------------------------------------------
// [the visible part]

// The part of the picture that the canvas control shows inside its frame,
// in picture pixels; false when none of it is in view.
bool visible_part(const DIALOG* d, int& x, int& y, int& w, int& h) {
  if (canvas_bitmap == nullptr) return false;
  // The control's inner pixel (d->x + 1) shows picture pixel d->d1 + 1.
  const int left = std::max(d->d1 + 1, 0);
  const int top = std::max(d->d2 + 1, 0);
  const int right = std::min(d->d1 + d->w - 2, canvas_bitmap->w - 1);
  const int bottom = std::min(d->d2 + d->h - 2, canvas_bitmap->h - 1);
  if (right < left || bottom < top) return false;
  x = left;
  y = top;
  w = right - left + 1;
  h = bottom - top + 1;
  return true;
}

bool report_pixels(int remaining) {
  if (!pixels_begun) {
    pixels_begun = true;
    pixels_began = wall::now();
    return true;
  }
  if (remaining == 0) return true;
  if (may_give_up &&
      std::chrono::duration<double, std::milli>(wall::now() - pixels_began).count() >=
          drag_give_up_ms) {
    gave_up = true;
    return false;
  }
  if (drag_render_goes_on == nullptr) return true;
  return drag_render_goes_on(refining_now);
}

bool report_preparation(int, int, int) {
  return drag_render_goes_on == nullptr || drag_render_goes_on(refining_now);
}

// Renders the visible part at step; the milliseconds its pixels took, or a
// negative number when it did not complete. A render that may give up
// stops once its pixels have taken drag_give_up_ms at a step finer than
// the coarsest (gave_up tells).
double render_visible(int step, bool refining, bool giving_up_allowed = false) {
  may_give_up = giving_up_allowed && step < kCoarsestStep;
  gave_up = false;
  int x, y, w, h;
  if (!visible_part(drag.canvas, x, y, w, h)) return 0.0;
  refining_now = refining;
  pixels_begun = false;
  pixels_began = wall::now();
  const int result = document.render_part(canvas_target, x, y, w, h, step, report_pixels,
                                          kRenderReportMs, report_preparation, kRenderReportMs);
  const double ms = std::chrono::duration<double, std::milli>(wall::now() - pixels_began).count();
  return result == 0 ? ms : -1.0;
}

void draw_canvas_now() {
  if (drag.canvas != nullptr) object_message(drag.canvas, MSG_DRAW, 0);
}

// The rows the drag has written, shown again from the document.
void refill_rows() {
  for (int i = 0; i < drag.shown.count; ++i) {
    const int row = drag.shown.values[i].row;
    fill_field(row);
    object_message(&main_dialog[row], MSG_DRAW, 0);
  }
  object_message(&main_dialog[MAIN_LIST], MSG_DRAW, 0);
}

void end_drag() { drag = DRAG(); }

}  // namespace

// ---------------------------------------------------------------------------
// [steps]

int next_drag_step(int step, double pixel_ms) {
  if (pixel_ms > kPixelBudgetMs && step < kCoarsestStep) {
    // Each doubling of the step quarters the pixels: straight to the step
    // whose share fits, so that a crowded picture is not drawn once more
    // at a step that is still too fine.
    int next = step * 2;
    while (next < kCoarsestStep && pixel_ms * step * step > kPixelBudgetMs * next * next) next *= 2;
    return next;
  }
  // Half the step is four times the pixels: only while that still fits
  // with room to spare.
  if (step > 1 && pixel_ms >= 0.0 && pixel_ms * 4.0 < kPixelBudgetMs / 2.0) return step / 2;
  return step;
}

bool begin_canvas_drag(DIALOG* canvas, int button, int px, int py, int row) {
  if (drag.active) return false;
  tool_values values = nullptr;
  switch (button) {
    case DRAG_LEFT: values = move_tool_values; break;
    case DRAG_RIGHT: values = size_tool_values; break;
    case DRAG_MIDDLE: values = extent_tool_values; break;
    default: return false;
  }
  CANVAS_TOOL_VALUES probe;
  if (!values(px, py, row, probe)) return false;
  drag = DRAG();
  drag.active = true;
  drag.canvas = canvas;
  drag.values = values;
  drag.row = row;
  drag.px = px;
  drag.py = py;
  drag.picture_was_current = preview_is_current();
  return true;
}

bool canvas_drag_active() { return drag.active; }

bool canvas_drag_moved() { return drag.active && drag.moved; }

int canvas_drag_step() { return drag.step; }

void canvas_drag_to(int px, int py) {
  if (!drag.active) return;
  CANVAS_TOOL_VALUES values;
  const bool changed = edit_attractor_live(drag.row, [&](CA_LIST& d) {
    if (!drag.values(px, py, drag.row, values)) return false;
    store_tool_values(d, values);
    return true;
  });
  drag.px = px;
  drag.py = py;
  if (!changed) return;
  drag.moved = true;
  drag.shown = values;
  if (auto_render) {
    double ms = render_visible(drag.step, false, true);
    if (!drag.active) return;
    // Far too slow for a frame: the coarsest step at once, rather than the
    // picture staying behind the pointer for as long as a crowded picture
    // takes at a finer one.
    if (gave_up) {
      drag.step = kCoarsestStep;
      ms = render_visible(drag.step, false);
      if (!drag.active) return;
    }
    drag.coarse = drag.step > 1;
    if (ms >= 0.0) drag.step = next_drag_step(drag.step, ms);
  }
  draw_canvas_now();
}

bool refine_canvas_drag() {
  if (!drag.active || !drag.coarse || !auto_render) return false;
  if (render_visible(1, true) < 0.0) return false;
  drag.coarse = false;
  draw_canvas_now();
  return true;
}

void finish_canvas_drag(int px, int py) {
  if (!drag.active) return;
  if (!drag.moved) {
    end_drag();
    return;
  }
  const tool_values values_of = drag.values;
  const int row = drag.row;
  end_drag();
  // The release tool's own arithmetic on the attractor as it was before
  // the drag: the same values, bit for bit, as a release without one.
  CANVAS_TOOL_VALUES values;
  commit_live_edit(EDIT_CANVAS_TOOL, [&](CA_LIST& d) {
    if (!values_of(px, py, row, values)) return false;
    store_tool_values(d, values);
    return true;
  });
  if (auto_render) render_preview();
}

void cancel_canvas_drag() {
  if (!drag.active) return;
  const bool moved = drag.moved;
  if (!moved) {
    end_drag();
    return;
  }
  cancel_live_edit();
  refill_rows();
  if (auto_render) {
    // Only the visible part was drawn anew; the rest still shows the
    // document as it is again.
    if (drag.picture_was_current)
      render_visible(1, false);
    else
      render_preview();
  }
  draw_canvas_now();
  end_drag();
}
