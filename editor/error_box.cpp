#include "editor/error_box.h"

#include <allegro.h>

#include <cstdlib>
#include <cstring>

#include "editor/gui_state.h"
#include "editor/gui_mode.h"
#include "editor/window_title.h"

namespace {

// A zeroed copy of an ASCII string in the GUI text format, owned by the
// caller (free); null when it cannot be allocated.
char* convert_ascii(const char* text) {
  const size_t size = (std::strlen(text) + 1) * static_cast<size_t>(uwidth_max(U_CURRENT));
  char* buffer = static_cast<char*>(std::calloc(size, 1));
  if (buffer != nullptr) do_uconvert(text, U_ASCII, buffer, U_CURRENT, static_cast<int>(size));
  return buffer;
}

bool key_down(int k) { return k >= 0 && k < KEY_MAX && key[k]; }

void poll_input() {
  if (keyboard_needs_poll()) poll_keyboard();
  if (mouse_needs_poll()) poll_mouse();
}

}  // namespace

void error_box(const char* message, const char* button, int key_char) {
  char* text = convert_ascii(message);
  char* caption = convert_ascii(button);
  if (text == nullptr || caption == nullptr) {
    std::free(text);
    std::free(caption);
    return;
  }

  use_screen_gui();
  set_window_title_ascii("Error!");
  gui_fg_color = makecol(255, 0, 0);
  gui_bg_color = makecol(255, 255, 200);
  alert(text, nullptr, nullptr, caption, nullptr, key_char, 0);

  // Fixed values rather than the previous ones: the editor's colours.
  gui_fg_color = makecol(0, 0, 0);
  gui_bg_color = makecol(255, 255, 255);
  restore_main_window_title();
  use_buffer_gui();
  std::free(text);
  std::free(caption);
}

void critical_box(const char* line1, const char* line2, const char* line3, const char* line4,
                  int k) {
  BITMAP* const previous_target = gui_get_screen();
  FONT* const f = gui_font != nullptr ? gui_font : font;
  const int th = text_height(f);
  // The screen bitmap's own size: the same as SCREEN_W x SCREEN_H in every
  // mode the editor sets, and still right when a memory bitmap stands in.
  const int screen_w = screen->w;
  const int screen_h = screen->h;
  const int top = screen_h / 2 - 3 * th;
  const int bottom = screen_h / 2 + 4 * th;
  const int right = screen_w - 1;
  const int red = makecol(255, 0, 0);

  set_window_title_ascii("CRITICAL ERROR!");
  show_mouse(nullptr);
  acquire_screen();
  rectfill(screen, 0, top, right, top + th / 2, red);
  rectfill(screen, 0, top + th / 2 + 1, right, bottom - th / 2 - 1, makecol(0, 0, 0));
  rectfill(screen, 0, top + th / 2 + th + 4, right, top + 2 * th + 4, red);  // rule under line 1
  rectfill(screen, 0, bottom - th / 2, right, bottom, red);
  const int text_top = top + th / 2;
  const char* const lines[4] = {line1, line2, line3, line4};
  const int line_y[4] = {text_top + 2, text_top + 2 * th + 4, text_top + 3 * th + 4,
                         text_top + 4 * th + 4};
  for (int i = 0; i < 4; ++i)
    if (lines[i] != nullptr) textout_centre_ex(screen, f, lines[i], screen_w / 2, line_y[i], red, -1);
  release_screen();
  show_mouse(screen);
  gui_set_screen(nullptr);

  for (;;) {
    poll_input();
    if (key_down(k)) break;
    if ((mouse_b & 1) && mouse_y > top && mouse_y <= bottom + 1) {
      while (mouse_b & 1) {
        poll_input();
        rest(0);
      }
      break;
    }
    rest(0);
  }
  while (key_down(k)) {
    poll_input();
    rest(0);
  }

  restore_main_window_title();
  show_mouse(nullptr);
  gui_set_screen(previous_target);
}

void critical_box_ascii(const char* line1, const char* line2, const char* line3,
                        const char* line4, int k) {
  const char* const ascii[4] = {line1, line2, line3, line4};
  char converted[4][512];
  const char* lines[4];
  for (int i = 0; i < 4; ++i) {
    std::memset(converted[i], 0, sizeof converted[i]);
    lines[i] = nullptr;
    if (ascii[i] != nullptr) {
      do_uconvert(ascii[i], U_ASCII, converted[i], U_CURRENT, sizeof converted[i]);
      lines[i] = converted[i];
    }
  }
  critical_box(lines[0], lines[1], lines[2], lines[3], k);
}
