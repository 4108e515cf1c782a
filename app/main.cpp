// The editor's entry point: start-up, the editor itself, shutdown. The exit
// code is 0, or the negative code of a failed start-up.
#include <allegro.h>

#include "app/app_init.h"
#include "app/app_state.h"
#include "app/gui_mode.h"
#include "document/ca_list.h"
#include "document/preview.h"

namespace {

// Stand-in for the main loop, which replaces all of this once the dialogs
// exist: shows the fresh document's preview on the GUI buffer and waits for
// Esc or the window's close button.
void show_preview_until_closed() {
  use_buffer_gui();
  clear_to_color(gui_buffer, gui_bg_color);
  if (canvas_bitmap != nullptr)
    blit(canvas_bitmap, gui_buffer, 0, 0, -canvas_view_x, -canvas_view_y, canvas_bitmap->w,
         canvas_bitmap->h);
  clear_keybuf();
  while (!close_requested) {
    if (keyboard_needs_poll()) poll_keyboard();
    if (key[KEY_ESC]) break;
    acquire_screen();
    blit(gui_buffer, screen, scroll_x, scroll_y, 0, 0, mode_w, mode_h);
    release_screen();
    rest(16);
  }
  clear_keybuf();
}

}  // namespace

int main() {
  const int code = app_init();
  if (code != 0) {
    app_shutdown();
    return code;
  }

  // The GUI colours again, now in the chosen mode's pixel format (start-up
  // set them while the selector's probe mode was on).
  gui_fg_color = makecol(0, 0, 0);
  gui_mg_color = makecol(128, 128, 128);
  gui_bg_color = makecol(255, 255, 255);
  position_mouse(0, 0);

  // The new-document flow: an empty 320 x 240 document and a fresh canvas.
  document.clear();
  document.set_width(320);
  document.set_height(240);
  create_canvas_bitmap();
  render_preview();

  show_preview_until_closed();

  app_shutdown();
  return 0;
}
END_OF_MAIN()
