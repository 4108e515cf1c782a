#include "editor/preview.h"

#include <allegro.h>

#include <cstring>

#include "document/ca_list.h"
#include "document/picture_size.h"
#include "document/render.h"
#include "editor/dialogs.h"
#include "editor/edit_history.h"
#include "editor/gui_mode.h"
#include "editor/gui_state.h"
#include "resources/lang.h"

CA_TARGET canvas_target;

namespace {

constexpr double kProgressIntervalMs = 250.0;

// The largest canvas made: as many pixels as the largest picture
// (document/picture_size.h). Beyond this the preview stays empty rather than
// take gigabytes. create_bitmap's own int byte count would overflow far
// later (and then hand back a tiny buffer that the first pixel overruns).
// Checked by division, so that no product of sides can overflow.
bool bitmap_size_ok(int w, int h) { return w > 0 && h > 0 && w <= PICTURE_MAX_PIXELS / h; }

// Band of the banner: rows cy - 2th - 5 .. cy + 3th + 5 around the middle
// of the visible screen.
struct Band {
  int th, cy, top, bottom;
};

Band banner_band() {
  Band b;
  b.th = text_height(font);
  b.cy = mode_h / 2;
  b.top = b.cy - 2 * b.th - 5;
  b.bottom = b.cy + 3 * b.th + 5;
  return b;
}

// True when the user asked to stop: Esc, or a click on the banner from just
// below its top rule to the top rows of its last text line. Waits for the
// release and swallows the keys first.
bool cancel_requested(const Band& b) {
  poll_input();
  const bool click = (mouse_b & 1) && mouse_y > b.top && mouse_y <= b.cy + 2 * b.th + 5;
  if (!key[KEY_ESC] && !click) return false;
  while (key[KEY_ESC]) {
    poll_input();
    cancel_release_pause(1);
  }
  while (mouse_b & 1) {
    poll_input();
    cancel_release_pause(1);
  }
  clear_keybuf();
  return true;
}

// Language entry n, or an empty text when it is missing or n is no entry.
const char* entry(int n) {
  static char empty[4] = {0, 0, 0, 0};
  if (n < 0 || n >= LANG_ENTRY_COUNT || lang_text[n] == nullptr) return empty;
  return lang_text[n];
}

// One line of the banner from an ASCII format and its arguments.
template <typename... Args>
void banner_line(int y, const char* ascii_format, Args... args) {
  char format[64];
  char line[512];
  std::memset(line, 0, sizeof line);
  uszprintf(line, sizeof line, uconvert_ascii(ascii_format, format), args...);
  textout_centre_ex(gui_buffer, font, line, mode_w / 2, y, makecol(255, 0, 0), -1);
}

// Draws the banner with its middle and third lines into gui_buffer and shows
// that band of it on the screen, ignoring the scroll offset.
template <typename Middle, typename Third>
void draw_banner(const Band& b, Middle middle, Third third) {
  if (gui_buffer == nullptr) return;
  const int red = makecol(255, 0, 0);
  rectfill(gui_buffer, 0, b.top, mode_w, b.bottom, makecol(255, 255, 200));
  hline(gui_buffer, 0, b.top, mode_w, red);
  hline(gui_buffer, 0, b.cy - b.th - 2, mode_w, red);
  hline(gui_buffer, 0, b.bottom, mode_w, red);
  banner_line(b.cy - 2 * b.th - 3, "%s", entry(LANG_RENDERING));
  middle((mode_h - b.th) / 2);
  third(b.cy + b.th + 3);
  banner_line(b.cy + 2 * b.th + 3, "%s = %s", entry(LANG_ESC), entry(LANG_CANCEL));
  screen_drawn_elsewhere();
  acquire_screen();
  blit(gui_buffer, screen, 0, b.top, 0, b.top, mode_w, 5 * b.th + 11);
  release_screen();
}

}  // namespace

bool prepare_progress(int remaining, int type_id, int index) {
  const Band b = banner_band();
  if (cancel_requested(b)) return false;
  const char* const type_name = entry(type_id >= 0 && type_id <= 9 ? LANG_TYPE_NAMES + type_id : -1);
  draw_banner(
      b, [&](int y) { banner_line(y, "%s (%i)%s", entry(LANG_PREPARING), index, type_name); },
      [&](int y) { banner_line(y, "%s %12i", entry(LANG_STEPS_LEFT), remaining); });
  return true;
}

bool pixel_progress(int remaining) {
  const Band b = banner_band();
  if (cancel_requested(b)) return false;
  draw_banner(
      b, [&](int y) { banner_line(y, "%s %12u", entry(LANG_PIXELS_LEFT), static_cast<unsigned>(remaining)); },
      [](int) {});
  return true;
}

void (*before_preview_render)() = nullptr;
void (*cancel_release_pause)(unsigned int ms) = rest;

namespace {

// The revision of the document whose whole picture canvas_bitmap shows.
bool picture_shown = false;
unsigned long picture_revision = 0;

}  // namespace

int render_preview() {
  if (before_preview_render != nullptr) before_preview_render();
  modal_active = true;
  use_screen_gui();
  const int result = document.render_all(canvas_target, 0.0, pixel_progress, kProgressIntervalMs,
                                         prepare_progress, kProgressIntervalMs);
  if (result != 0 || document.count() < 1) draw_empty_canvas(canvas_bitmap);
  picture_shown = canvas_bitmap != nullptr && !live_edit_open() &&
                  (result == 0 || document.count() < 1);
  picture_revision = document_revision();
  use_buffer_gui();
  modal_active = false;
  return 0;
}

bool preview_is_current() {
  return picture_shown && picture_revision == document_revision() && !live_edit_open();
}

int create_canvas_bitmap() {
  picture_shown = false;
  if (canvas_bitmap != nullptr) {
    destroy_bitmap(canvas_bitmap);
    canvas_bitmap = nullptr;
    canvas_target.clear();
  }
  const int w = document.get_width();
  const int h = document.get_height();
  if (!bitmap_size_ok(w, h)) return -1;
  picture_shown = false;
  canvas_bitmap = create_bitmap(w, h);
  if (canvas_bitmap == nullptr) return -1;
  draw_empty_canvas(canvas_bitmap);
  canvas_target.set(canvas_bitmap);
  main_dialog[MAIN_CANVAS].d1 = -60;
  main_dialog[MAIN_CANVAS].d2 = -40;
  return 0;
}
