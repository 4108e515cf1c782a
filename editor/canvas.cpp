// The preview canvas (main_dialog object 51) and the canvas tools.
//
// Sections:
//   attractor values   - the shape values the tools and the marker read
//   tools              - move, size, extent, angle: write the panel fields
//                        and run their setters as one step through the
//                        edit history's door, re-render when automatic
//   drawing            - frame, axes, size labels, picture, selection marker
//   d_canvas_proc      - messages: focus, keys, scrolling, mouse releases
#include "editor/canvas.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "document/ca_list.h"
#include "document/ca_target.h"
#include "editor/canvas_drag.h"
#include "editor/canvas_handles.h"
#include "editor/controls.h"
#include "editor/dialog_key.h"
#include "editor/dialogs.h"
#include "editor/dispatcher.h"
#include "editor/edit_history.h"
#include "editor/field_rows.h"
#include "editor/gui_mode.h"
#include "editor/gui_state.h"
#include "editor/panel.h"
#include "editor/preview.h"
#include "editor/selection.h"
#include "model/ca_point.h"

void (*canvas_key_pause)(unsigned int ms) = rest;
bool (*keys_come_here)(bool pressed) = nullptr;
bool (*drag_goes_on)(int button, bool pressed) = nullptr;
void (*show_waiting_frame)() = nullptr;

namespace {

// ---------------------------------------------------------------------------
// attractor values

// Which values a type has, and their values, from the panel's table
// (editor/field_rows.h): the tools change the rows the panel shows.
bool has_position(const CA_GLOBAL* a) { return a->get_type() != CA_TYPE_GLOBAL; }

bool has_angle(int type) { return type_shows_row(type, MAIN_ANGLE); }

// Width and height: POINTE and ELLIPSE.
bool has_extent(int type) { return type_shows_row(type, MAIN_SIZE_Y); }

// A ring size in the extent row, without a height: CIRCLE and CIRCLEF.
bool has_ring(int type) { return type_shows_row(type, MAIN_EXTENT) && !has_extent(type); }

// Every type but GLOBAL descends from CA_POINT.
const CA_POINT* as_point(const CA_GLOBAL* a) { return static_cast<const CA_POINT*>(a); }

double value_of(const CA_GLOBAL* a, int row) {
  double v = 0.0;
  return panel_row_value(a, row, v) ? v : 0.0;
}

// The angle in degrees of a type that has one (has_angle), else 0.
double angle_of(const CA_GLOBAL* a) { return value_of(a, MAIN_ANGLE); }

// ---------------------------------------------------------------------------
// tools

// A canvas pixel as fractions of the document, the unit of every position
// and size. A document smaller than one pixel in either direction (a
// project file may say so) has no fractions: false, and the tools change
// nothing rather than store infinities or NaN.
struct Fraction {
  double x, y;
};

bool to_fraction(int px, int py, Fraction& f) {
  const int dw = document.get_width(), dh = document.get_height();
  if (dw < 1 || dh < 1) return false;
  f.x = static_cast<double>(px) / dw;
  f.y = static_cast<double>(py) / dh;
  return true;
}

// A tool's values, in the order their rows are stored.
bool tool_gives(CANVAS_TOOL_VALUES& out, std::initializer_list<CANVAS_ROW_VALUE> values) {
  out.count = 0;
  for (const CANVAS_ROW_VALUE& v : values) out.values[out.count++] = v;
  return true;
}

// A tool's change: its values written into their fields' texts, as if
// typed, and stored by the fields' setters - one step of the edit history.
// The preview follows it while rendering is automatic. Always true: the
// attractor changed.
bool apply_tool(const CANVAS_TOOL_VALUES& values) {
  edit_document(EDIT_CANVAS_TOOL, [&](CA_LIST& d) {
    store_tool_values(d, values);
    return true;
  });
  if (auto_render) render_preview();
  return true;
}

// A release or key tool: the tool's values for the pointer, applied.
bool run_tool(bool (*values_of)(int, int, int, CANVAS_TOOL_VALUES&), int px, int py, int row) {
  CANVAS_TOOL_VALUES values;
  return values_of(px, py, row, values) && apply_tool(values);
}

// The pointer's direction from the attractor, in radians [0, 2pi): 0 for
// the attractor's own position.
double direction(double dx, double dy, double r) {
  if (r == 0.0) return 0.0;
  const double phi = std::acos(dx / r);
  return dy >= 0.0 ? phi : 2.0 * CA_PI - phi;
}

// The attractor under the tool: the document's row, when the document has
// a size the pointer can be measured in.
const CA_GLOBAL* tool_target(int px, int py, int row, Fraction& f) {
  const CA_GLOBAL* const a = document.get(row);
  if (a == nullptr || !to_fraction(px, py, f)) return nullptr;
  return a;
}

// ---------------------------------------------------------------------------
// drawing

// The marker is drawn around a pixel that may lie far outside the control;
// keeping it within this range keeps the library's clipping arithmetic in
// int.
constexpr double kMarkerLimit = 1 << 20;

int marker_coordinate(int origin, double extent, double fraction) {
  double v = origin + std::trunc(extent * fraction);
  if (!(v > -kMarkerLimit)) v = -kMarkerLimit;  // also NaN
  if (v > kMarkerLimit) v = kMarkerLimit;
  return static_cast<int>(v);
}

constexpr int kDirectionLength = 20;
constexpr int kCrossArm = 5;

void draw_marker(BITMAP* bmp, const CA_GLOBAL* a, int x0, int y0) {
  if (!has_position(a)) return;
  const CA_POINT* const p = as_point(a);
  const int magenta = makecol(255, 0, 255);
  const int mx = marker_coordinate(x0, document.get_width(), p->get_pos_x());
  const int my = marker_coordinate(y0, document.get_height(), p->get_pos_y());
  if (has_angle(a->get_type())) {
    // Only the angle modulo a turn matters; reducing it first keeps the
    // arc's start angle within the fixed-point range.
    double deg = std::fmod(angle_of(a), 360.0);
    if (!std::isfinite(deg)) deg = 0.0;
    const double rad = deg * CA_PI / 180.0;
    const int ex = mx + static_cast<int>(std::trunc(std::cos(rad) * kDirectionLength));
    const int ey = my + static_cast<int>(std::trunc(std::sin(rad) * kDirectionLength));
    line(bmp, mx, my, mx + kDirectionLength, my, magenta);
    line(bmp, mx, my, ex, ey, magenta);
    // The screen's y axis points down, so the direction line turns
    // clockwise; the arc runs counter-clockwise from it (-angle, in the
    // library's 256-per-turn units) back to the horizontal line.
    const int start = static_cast<int>(std::trunc((360.0 - deg / 360.0) * 256.0)) % 256;
    arc(bmp, mx, my, itofix(start), itofix(0), kDirectionLength, magenta);
  }
  vline(bmp, mx, my - kCrossArm, my + kCrossArm, magenta);
  hline(bmp, mx - kCrossArm, my, mx + kCrossArm, magenta);
}

// Right-aligned black text from an ASCII format, one int argument.
void label(BITMAP* bmp, FONT* f, int x, int y, const char* ascii_format, int value = 0) {
  char format[32];
  textprintf_right_ex(bmp, f, x, y, makecol(0, 0, 0), -1, uconvert_ascii(ascii_format, format),
                      value);
}

void draw_canvas(DIALOG* d) {
  BITMAP* const bmp = gui_get_screen();
  FONT* const f = gui_font != nullptr ? gui_font : font;
  const int black = makecol(0, 0, 0);
  const int th = text_height(f);
  const int x0 = d->x - d->d1, y0 = d->y - d->d2;
  const int pic_w = canvas_bitmap != nullptr ? canvas_bitmap->w : 0;
  const int pic_h = canvas_bitmap != nullptr ? canvas_bitmap->h : 0;

  int cl, ct, cr, cb;
  get_clip_rect(bmp, &cl, &ct, &cr, &cb);
  const int clipping = get_clip_state(bmp);

  const int x2 = d->x + d->w - 1, y2 = d->y + d->h - 1;
  rectfill(bmp, d->x, d->y, x2, y2, makecol(255, 255, 255));
  rect(bmp, d->x, d->y, x2, y2, (d->flags & D_GOTFOCUS) ? makecol(128, 255, 128) : black);
  set_clip_rect(bmp, d->x + 1, d->y + 1, d->x + d->w - 2, d->y + d->h - 2);

  hline(bmp, d->x, y0, d->x + d->w, black);
  vline(bmp, x0, d->y, d->y + d->h, black);
  label(bmp, f, x0 - 2, y0 - 2 - th, "(0.0)");
  if (pic_w != 0) {
    vline(bmp, x0 + pic_w, y0 - 10, y0, black);
    label(bmp, f, x0 + pic_w, y0 - 4 - 2 * th, "(%i)", pic_w);
    label(bmp, f, x0 + pic_w, y0 - 2 - th, "(1.0)");
  }
  if (pic_h != 0) {
    hline(bmp, x0 - 10, y0 + pic_h, x0, black);
    label(bmp, f, x0 - 2, y0 + pic_h - 4 - 2 * th, "(%i)", pic_h);
    label(bmp, f, x0 - 2, y0 + pic_h - 2 - th, "(1.0)");
  }
  if (canvas_bitmap != nullptr) blit(canvas_bitmap, bmp, 0, 0, x0, y0, pic_w, pic_h);
  if (d->flags & D_GOTFOCUS) {
    const CA_GLOBAL* const a = selected_attractor();
    if (a != nullptr) {
      draw_handles(bmp, a, x0, y0, document.get_width(), document.get_height());
      draw_marker(bmp, a, x0, y0);
    }
  }

  set_clip_rect(bmp, cl, ct, cr, cb);
  set_clip_state(bmp, clipping);
}

// ---------------------------------------------------------------------------
// d_canvas_proc helpers

// The picture pixel under the pointer.
void pointer_pixel(const DIALOG* d, int& px, int& py) {
  px = gui_mouse_x() - d->x + d->d1;
  py = gui_mouse_y() - d->y + d->d2;
}

// How long a released tool key must stay up before its tool acts: longer
// than the library takes to see a press after a release. Without the window
// system's detectable auto-repeat a held key arrives as pairs of release
// and press, and the library drops such a pair only when both halves come
// in together; otherwise the key looks up for a moment while it is held.
constexpr int kKeyUpPolls = 5;
constexpr int kKeyPollMs = 10;

bool keys_still_come_here(bool pressed = false) {
  return keys_come_here == nullptr || keys_come_here(pressed);
}

// Waits until the key with this scancode is up and has stayed up, keeping
// the screen drawn. False when the keys stopped coming here meanwhile: the
// release was then lost, or seen only because losing the focus lets go of
// every key.
bool wait_for_release(int scancode) {
  if (!keys_still_come_here(true)) return false;
  int up = 0;
  while (up < kKeyUpPolls) {
    if (keyboard_needs_poll()) poll_keyboard();
    if (!keys_still_come_here()) return false;
    up = key[scancode] ? 0 : up + 1;
    if (show_waiting_frame != nullptr) show_waiting_frame();
    canvas_key_pause(kKeyPollMs);
  }
  return keys_still_come_here();
}

typedef bool (*canvas_tool)(int px, int py, int row);

// The tool of a letter key, or null. The key must be typed as that Latin
// letter: the scancode alone would also take a letter of another alphabet
// typed on the same key (its character arrives as '^'), Ctrl+R (character
// 18) or Alt+R (character 0) for a tool.
canvas_tool letter_tool_of(DIALOG_KEY k) {
  struct Letter {
    int scancode, letter;
    canvas_tool tool;
  };
  static const Letter letters[] = {{KEY_A, 'a', canvas_angle_tool},
                                   {KEY_D, 'd', canvas_extent_tool},
                                   {KEY_R, 'r', canvas_size_tool}};
  for (const Letter& l : letters)
    if (k.scancode == l.scancode && (k.character == l.letter || k.character == l.letter - 'a' + 'A'))
      return l.tool;
  return nullptr;
}

// A letter key's tool: the pointer and selection of the moment the key went
// down, applied once the key is up, so that holding it does not repeat it.
// A key whose release went elsewhere changes nothing.
int letter_tool(const DIALOG* d, int scancode, canvas_tool tool) {
  int px, py;
  pointer_pixel(d, px, py);
  const int row = selected_row();
  const bool released_here = wait_for_release(scancode);
  clear_keybuf();
  if (!released_here) return D_O_K;
  return tool(px, py, row) ? D_REDRAW : D_O_K;
}

int release_tool(const DIALOG* d, canvas_tool tool) {
  int px, py;
  pointer_pixel(d, px, py);
  return tool(px, py, selected_row()) ? D_REDRAW : D_O_K;
}

// ---------------------------------------------------------------------------
// dragging
//
// A press over the canvas only notes its button; the dialog engine's click
// message that follows runs the drag until the button comes up, the way the
// library's own controls follow a held button. Until the pointer moves,
// nothing changes: a release there is left to the release message, whose
// tool acts as it always has.

typedef std::chrono::steady_clock wall;

// How often a drag looks at the pointer while nothing happens; how long the
// pointer must rest before a coarse picture is drawn at full resolution;
// how often a long render lets the screen be shown.
constexpr int kDragPollMs = 4;
constexpr int kRestBeforeRefineMs = 100;
constexpr int kFrameMs = 30;
// While the pointer rests, the screen is shown at the usual pace.
constexpr int kRestingFrameMs = 16;

// The button pressed over the canvas whose click is still to come, and the
// button of an ended drag whose release message is still to come and is
// not a release tool's.
int pressed_button = 0;
int drag_release_taken = 0;

enum DRAG_END { DRAG_GOES_ON, DRAG_RELEASED, DRAG_CANCELLED };

struct HELD {
  const DIALOG* canvas = nullptr;
  int button = 0;
  int px = 0, py = 0;  // the pointer's picture pixel at the last step
  DRAG_END end = DRAG_GOES_ON;
  bool escape = false;
  wall::time_point last_frame;
};
HELD held;

void show_frame() {
  if (show_waiting_frame != nullptr) show_waiting_frame();
  held.last_frame = wall::now();
}

// Whether the drag ends now, and how. Escape cancels (the key buffer is read:
// no key typed during a drag acts), as does losing the window's focus or
// the pointer, or a request to end the editor; the button coming up ends it
// with its values.
DRAG_END drag_end_now() {
  if (held.end != DRAG_GOES_ON) return held.end;
  poll_input();
  bool escape = key[KEY_ESC] != 0;
  while (keypressed()) {
    int scancode = 0;
    if (ureadkey(&scancode) == 27 || scancode == KEY_ESC) escape = true;
  }
  if (escape) {
    held.escape = true;
    held.end = DRAG_CANCELLED;
  } else if (drag_goes_on != nullptr && !drag_goes_on(held.button, false)) {
    held.end = DRAG_CANCELLED;
  } else if ((gui_mouse_b() & held.button) == 0) {
    held.end = DRAG_RELEASED;
  }
  return held.end;
}

bool pointer_moved() {
  int px, py;
  pointer_pixel(held.canvas, px, py);
  return px != held.px || py != held.py;
}

// While a render of the drag runs: it stops once the drag ends, and a
// refinement also once the pointer moves on; meanwhile the screen is shown
// at least every kFrameMs.
bool drag_render_keeps_going(bool refining) {
  if (drag_end_now() != DRAG_GOES_ON) return false;
  if (refining && pointer_moved()) return false;
  if (wall::now() - held.last_frame >= std::chrono::milliseconds(kFrameMs)) {
    object_message(const_cast<DIALOG*>(held.canvas), MSG_DRAW, 0);
    show_frame();
  }
  return true;
}

int drag_on_canvas(DIALOG* d, int button) {
  // What was typed into a field goes in first, as before any tool.
  commit_typed_value();
  int px, py;
  pointer_pixel(d, px, py);
  if (!begin_canvas_drag(d, button, px, py, selected_row())) return D_O_K;
  held = HELD();
  held.canvas = d;
  held.button = button;
  held.px = px;
  held.py = py;
  held.last_frame = wall::now();
  if (drag_goes_on != nullptr) drag_goes_on(button, true);
  drag_render_goes_on = drag_render_keeps_going;

  wall::time_point last_motion = wall::now();
  while (drag_end_now() == DRAG_GOES_ON) {
    if (pointer_moved()) {
      pointer_pixel(d, held.px, held.py);
      canvas_drag_to(held.px, held.py);
      last_motion = wall::now();
      show_frame();
      continue;
    }
    if (wall::now() - last_motion >= std::chrono::milliseconds(kRestBeforeRefineMs) &&
        refine_canvas_drag()) {
      show_frame();
      continue;
    }
    // Nothing new to show but the pointer, which the next step shows.
    if (wall::now() - held.last_frame >= std::chrono::milliseconds(kRestingFrameMs)) show_frame();
    canvas_key_pause(kDragPollMs);
  }
  drag_render_goes_on = nullptr;

  const bool moved = canvas_drag_moved();
  if (held.end == DRAG_RELEASED) {
    pointer_pixel(d, px, py);
    finish_canvas_drag(px, py);
    // Without a move the release message that follows acts, as always.
    if (!moved) return D_O_K;
  } else {
    cancel_canvas_drag();
    if (held.escape) {
      // The key's own release and repeats must not reach the dialog, where
      // Escape closes it.
      while (key[KEY_ESC]) {
        poll_input();
        show_frame();
        canvas_key_pause(kDragPollMs);
      }
      clear_keybuf();
    }
  }
  drag_release_taken = button;
  return D_REDRAW;
}

// The release of a button: the release tool, unless a drag has dealt with
// it.
int button_release(const DIALOG* d, int button, canvas_tool tool) {
  pressed_button &= ~button;
  if (drag_release_taken & button) {
    drag_release_taken &= ~button;
    return D_O_K;
  }
  return release_tool(d, tool);
}

}  // namespace

// ---------------------------------------------------------------------------
// tools

void store_tool_values(CA_LIST& list, const CANVAS_TOOL_VALUES& values) {
  for (int i = 0; i < values.count; ++i)
    write_real_field(&main_dialog[values.values[i].row], values.values[i].value);
  for (int i = 0; i < values.count; ++i) store_field(list, values.values[i].row);
}

bool move_tool_values(int px, int py, int row, CANVAS_TOOL_VALUES& out) {
  Fraction f;
  const CA_GLOBAL* const a = tool_target(px, py, row, f);
  if (a == nullptr) return false;
  const int type = a->get_type();
  const bool x = type_shows_row(type, MAIN_POS_X);
  const bool y = type_shows_row(type, MAIN_POS_Y);
  if (x && y) return tool_gives(out, {{MAIN_POS_X, f.x}, {MAIN_POS_Y, f.y}});
  if (x) return tool_gives(out, {{MAIN_POS_X, f.x}});
  if (y) return tool_gives(out, {{MAIN_POS_Y, f.y}});
  return false;
}

bool size_tool_values(int px, int py, int row, CANVAS_TOOL_VALUES& out) {
  Fraction f;
  const CA_GLOBAL* const a = tool_target(px, py, row, f);
  if (a == nullptr) return false;
  const int type = a->get_type();
  if (!type_shows_row(type, MAIN_SIZE)) return false;
  const CA_POINT* const p = as_point(a);
  const double dx = f.x - p->get_pos_x(), dy = f.y - p->get_pos_y();
  const double r = std::hypot(dx, dy);

  // The pointer in the attractor's own frame (turned back by its angle);
  // turn is the pointer's direction in that frame.
  const double turn = direction(dx, dy, r) - angle_of(a) * CA_PI / 180.0;
  const double lx = std::cos(turn) * r, ly = std::sin(turn) * r;

  double d = 0.0;
  switch (type) {
    case CA_TYPE_POINT:
      d = r;
      break;
    case CA_TYPE_HBAR:
      d = std::fabs(dy);
      break;
    case CA_TYPE_VBAR:
      d = std::fabs(dx);
      break;
    case CA_TYPE_BAR:
    case CA_TYPE_POLYNOMIAL:
      d = std::fabs(ly);
      break;
    case CA_TYPE_CIRCLE:
    case CA_TYPE_CIRCLEF:
      d = std::fabs(r - value_of(a, MAIN_EXTENT));
      break;
    case CA_TYPE_ELLIPSE: {
      // From the pointer to the outline point at the pointer's own angle.
      const double ex = std::cos(turn) * value_of(a, MAIN_EXTENT) / 2.0;
      const double ey = std::sin(turn) * value_of(a, MAIN_SIZE_Y) / 2.0;
      d = std::hypot(lx - ex, ly - ey);
      break;
    }
    default:
      return false;
  }
  return tool_gives(out, {{MAIN_SIZE, d}});
}

bool extent_tool_values(int px, int py, int row, CANVAS_TOOL_VALUES& out) {
  Fraction f;
  const CA_GLOBAL* const a = tool_target(px, py, row, f);
  if (a == nullptr) return false;
  const int type = a->get_type();
  if (!has_extent(type) && !has_ring(type)) return false;
  const CA_POINT* const p = as_point(a);
  const double dx = f.x - p->get_pos_x(), dy = f.y - p->get_pos_y();
  // Along the canvas axes, whatever the ellipse's angle.
  if (has_extent(type))
    return tool_gives(out, {{MAIN_EXTENT, 2.0 * std::fabs(dx)}, {MAIN_SIZE_Y, 2.0 * std::fabs(dy)}});
  return tool_gives(out, {{MAIN_EXTENT, std::hypot(dx, dy)}});
}

namespace {

bool angle_tool_values(int px, int py, int row, CANVAS_TOOL_VALUES& out) {
  Fraction f;
  const CA_GLOBAL* const a = tool_target(px, py, row, f);
  if (a == nullptr || !has_angle(a->get_type())) return false;
  const CA_POINT* const p = as_point(a);
  // In fractions of the canvas, not pixels: on a canvas that is not square
  // a pointer as far right as below does not give 45 degrees.
  const double dx = f.x - p->get_pos_x(), dy = f.y - p->get_pos_y();
  double phi = direction(dx, dy, std::hypot(dx, dy));
  if (phi == 0.0 && dx < 0.0) phi = CA_PI;
  return tool_gives(out, {{MAIN_ANGLE, phi * 180.0 / CA_PI}});
}

}  // namespace

bool canvas_move_tool(int px, int py, int row) { return run_tool(move_tool_values, px, py, row); }

bool canvas_size_tool(int px, int py, int row) { return run_tool(size_tool_values, px, py, row); }

bool canvas_extent_tool(int px, int py, int row) {
  return run_tool(extent_tool_values, px, py, row);
}

bool canvas_angle_tool(int px, int py, int row) {
  return run_tool(angle_tool_values, px, py, row);
}

// ---------------------------------------------------------------------------
// d_canvas_proc

int d_canvas_proc(int msg, DIALOG* d, int c) {
  switch (msg) {
    case MSG_WANTFOCUS:
      return D_WANTFOCUS;
    case MSG_CHAR:
    case MSG_UCHAR: {
      // MSG_UCHAR carries a character and no scancode: every key that acts
      // here comes with its MSG_CHAR.
      const DIALOG_KEY k = dialog_key(msg, c);
      switch (k.scancode) {
        case KEY_UP:
          object_message(d, MSG_SCROLL_UP, 0);
          return D_USED_CHAR;
        case KEY_DOWN:
          object_message(d, MSG_SCROLL_DOWN, 0);
          return D_USED_CHAR;
        case KEY_LEFT:
          object_message(d, MSG_SCROLL_LEFT, 0);
          return D_USED_CHAR;
        case KEY_RIGHT:
          object_message(d, MSG_SCROLL_RIGHT, 0);
          return D_USED_CHAR;
      }
      const canvas_tool tool = letter_tool_of(k);
      return tool != nullptr ? letter_tool(d, k.scancode, tool) : D_O_K;
    }
    case MSG_SCROLL_UP:
      d->d2 -= d->h / 8;
      return D_REDRAWME;
    case MSG_SCROLL_DOWN:
      d->d2 += d->h / 8;
      return D_REDRAWME;
    case MSG_SCROLL_LEFT:
      d->d1 -= d->w / 8;
      return D_REDRAWME;
    case MSG_SCROLL_RIGHT:
      d->d1 += d->w / 8;
      return D_REDRAWME;
    case MSG_LPRESS:
    case MSG_RPRESS:
    case MSG_MPRESS:
      // One drag at a time: a second button pressed during it waits.
      if (pressed_button == 0 && !canvas_drag_active())
        pressed_button = msg == MSG_LPRESS ? DRAG_LEFT : msg == MSG_RPRESS ? DRAG_RIGHT : DRAG_MIDDLE;
      return D_O_K;
    case MSG_CLICK: {
      const int button = pressed_button;
      pressed_button = 0;
      if (button == 0 || (c & button) == 0 || canvas_drag_active()) return D_O_K;
      return drag_on_canvas(d, button);
    }
    case MSG_IDLE:
      // A release that went to another object, or that came before the
      // click: nothing is left to wait for.
      if (pressed_button != 0 && (gui_mouse_b() & pressed_button) == 0) pressed_button = 0;
      return D_O_K;
    case MSG_LRELEASE:
      return button_release(d, DRAG_LEFT, canvas_move_tool);
    case MSG_RRELEASE:
      return button_release(d, DRAG_RIGHT, canvas_size_tool);
    case MSG_MRELEASE:
      return button_release(d, DRAG_MIDDLE, canvas_extent_tool);
    case MSG_DRAW:
      if (d->dp != nullptr) draw_canvas(d);
      return D_O_K;
    default:
      return D_O_K;
  }
}
