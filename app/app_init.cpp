// Start-up and shutdown. The order of the stages matters: boxes can only be
// shown once a graphics mode is set, the data file's pictures are converted
// to the chosen colour depth (and palette) when loaded, and shutdown
// releases everything in reverse.
#include "app/app_init.h"

#include <allegro.h>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/exit_signals.h"
#include "app/key_repeat.h"
#include "app/menus.h"
#include "app/pointer_inside_window.h"
#include "app/recovery.h"
#include "app/screen_frame.h"
#include "app/settings.h"
#include "app/window_identity.h"
#include "editor/dialogs.h"
#include "editor/edit_history.h"
#include "editor/error_box.h"
#include "editor/gui_mode.h"
#include "editor/gui_state.h"
#include "editor/preview.h"
#include "editor/window_title.h"
#include "resources/data_file.h"
#include "resources/data_search.h"
#include "resources/lang.h"
#include "resources/lang_library.h"

namespace {

// The library's colour lookup table for 8-bit modes; rgb_map points here.
RGB_MAP rgb_table;

int clamp(int v, int low, int high) {
  if (v < low) return low;
  if (v > high) return high;
  return v;
}

// Allegro's X11 driver shows an 8-bit screen through the library's 32-bit
// pixel layout, but a 32-bit mode set before (the selector's probe mode)
// leaves that layout changed, and every later 8-bit mode then shows red and
// blue swapped. Going back to the layout the library started with before an
// 8-bit mode keeps its colours right.
struct PixelLayout32 {
  int r, g, b, a;
};
PixelLayout32 initial_layout_32;

void remember_layout_32() {
  initial_layout_32 = {_rgb_r_shift_32, _rgb_g_shift_32, _rgb_b_shift_32, _rgb_a_shift_32};
}

void restore_layout_32() {
  _rgb_r_shift_32 = initial_layout_32.r;
  _rgb_g_shift_32 = initial_layout_32.g;
  _rgb_b_shift_32 = initial_layout_32.b;
  _rgb_a_shift_32 = initial_layout_32.a;
}

// The 320 x 200 mode in which the selector (or a failure box) is shown.
bool set_probe_mode() {
  return set_gfx_mode(GFX_AUTODETECT_WINDOWED, 320, 200, 0, 0) == 0 ||
         set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, 320, 200, 0, 0) == 0;
}

void set_gui_colours() {
  gui_fg_color = makecol(0, 0, 0);
  gui_mg_color = makecol(128, 128, 128);
  gui_bg_color = makecol(255, 255, 255);
}


// In 8-bit modes: the 3-3-2 palette, or a grey ramp when Shift is held as
// the mode starts, and the tables that map true colours onto it.
void set_up_palette() {
  generate_332_palette(program_palette);
  if (keyboard_needs_poll()) poll_keyboard();
  rest(250);
  if (key[KEY_LSHIFT] || key[KEY_RSHIFT]) {
    for (int i = 0; i < 255; ++i) {
      const unsigned char grey = static_cast<unsigned char>(i / 4);
      program_palette[i].r = program_palette[i].g = program_palette[i].b = grey;
    }
  }
  set_palette(program_palette);
  create_rgb_table(&rgb_table, program_palette, nullptr);
  rgb_map = &rgb_table;
  set_color_conversion(COLORCONV_TOTAL | COLORCONV_DITHER);
  // The pointer sprite is made again for the new palette.
  remove_mouse();
  install_mouse();
}

// The mode the selector gave, in words: its driver, size and depth.
std::string chosen_mode_text() {
  char text[256];
  const char* driver = nullptr;
  _DRIVER_INFO* const drivers =
      system_driver != nullptr && system_driver->gfx_drivers != nullptr ? system_driver->gfx_drivers()
                                                                        : _gfx_driver_list;
  for (int i = 0; drivers != nullptr && drivers[i].driver != nullptr; ++i) {
    if (drivers[i].id == mode_card) driver = static_cast<GFX_DRIVER*>(drivers[i].driver)->ascii_name;
  }
  if (mode_card == GFX_AUTODETECT_WINDOWED) driver = "a window";
  if (mode_card == GFX_AUTODETECT_FULLSCREEN) driver = "full screen";
  if (mode_card == GFX_AUTODETECT) driver = "the first that works";
  std::snprintf(text, sizeof text, "%s, %d x %d, %d bits", driver != nullptr ? driver : "driver ?",
                mode_w, mode_h, mode_depth);
  return text;
}

// A shipped file that is in none of the places searched: the box names the
// places, and so does a line on stderr for whoever started the editor from
// a terminal.
void not_found_box(const char* message, const char* button, const char* name,
                   const std::vector<std::string>& folders) {
  std::fprintf(stderr, "talvoric: %s Looked for %s in:\n", message, name);
  for (const std::string& f : folders) std::fprintf(stderr, "  %s\n", f.c_str());
  std::vector<std::string> details;
  details.push_back(std::string("Looked for ") + name + " in:");
  details.insert(details.end(), folders.begin(), folders.end());
  error_box_lines(message, details, button, 'o');
}

std::string language_folder;
std::string language_file;

// lang_load's code when not even the default file is there.
constexpr int kNoLanguageFile = 1;

// Loads the language start-up begins with: the file loaded last from the
// options menu (the settings remember it), else the shipped one of the
// user's language (LANG and the other locale variables), else the shipped
// English one. A remembered or German file that cannot be used gives way
// to the next, with a line on stderr; only the English file's failure ends
// start-up (lang_load's code, or kNoLanguageFile when it is nowhere).
int load_start_language(const std::vector<std::string>& folders) {
  const std::string english = find_in_folders(folders, default_language_name);
  language_folder = english.empty() ? std::string() : english.substr(0, english.find_last_of('/') + 1);
  std::vector<std::string> tries;
  const std::string remembered = remembered_language();
  if (!remembered.empty()) tries.push_back(remembered);
  const std::string own = shipped_language_for_user();
  if (own != default_language_name) {
    const std::string found = find_in_folders(folders, own);
    if (!found.empty()) tries.push_back(found);
  }
  for (const std::string& file : tries) {
    const int code = lang_load(file.c_str(), lang_text, lang_more_text);
    if (code == 0) {
      language_file = file;
      return 0;
    }
    lang_free(lang_text);
    lang_free_more(lang_more_text);
    const char* const why = code == -1   ? "it cannot be read"
                            : code == -2 ? "it is of another version"
                            : code == -3 ? "it is incomplete"
                                         : "there is not enough memory";
    std::fprintf(stderr, "talvoric: the language file %s is not used: %s\n", file.c_str(), why);
  }
  if (english.empty()) return kNoLanguageFile;
  language_file = english;
  return lang_load(english.c_str(), lang_text, lang_more_text);
}

}  // namespace

const std::string& shipped_language_folder() { return language_folder; }

const std::string& start_language_file() { return language_file; }

void language_error_box(int code) {
  switch (code) {
    case -1: error_box("Error! Languagefile not found!", "T&oo bad.", 'o'); break;
    case -2: error_box("Error! Wrong languagefile version!", "T&oo bad!", 'o'); break;
    case -3: error_box("Error! Languagefile is incomplete!", "T&oo bad!", 'o'); break;
    case -4: error_box("Error! Not enough memory!", "T&oo bad!", 'o'); break;
    default: break;
  }
}

void keep_point_decimals() { setlocale(LC_NUMERIC, "C"); }

int gfx_mode_filter(int, int w, int h, int depth) {
  if (depth < 8 || h < 200 || w < 320) return -1;
  return 0;
}

// Remembered also while something modal runs (a chooser, a box, a render):
// the runner answers it once that has ended.
void on_close_button() { close_requested = true; }
END_OF_FUNCTION(on_close_button)

void scroll_timer() {
  const int flags = scroll_flags;
  if (flags == 0) return;
  const int max_x = buffer_w - mode_w;
  const int max_y = buffer_h - mode_h;
  if (flags & 1) scroll_x = clamp(scroll_x + 20, 0, max_x);
  if (flags & 2) scroll_y = clamp(scroll_y + 20, 0, max_y);
  if (flags & 4) scroll_x = clamp(scroll_x - 20, 0, max_x);
  if (flags & 8) scroll_y = clamp(scroll_y - 20, 0, max_y);
}
END_OF_FUNCTION(scroll_timer)

int app_init() {
  init_stage = 0;
  set_uformat(U_UNICODE);

  // The window is named as the library makes it.
  name_window_class();
  if (allegro_init() != 0) {
    // Without a display nothing could show a box: the reason goes to
    // whoever started the editor.
    std::fprintf(stderr, "talvoric: %s\n", no_display_reason().c_str());
    return -1;
  }
  init_stage = 1;
  title_shown = show_title_as_typed;
  // The library has put in signal handlers that shut it down from inside
  // the signal, and the display it opened ends the process through exit()
  // when it goes away; both can hang or abort instead of ending.
  take_over_signals();
  watch_display_connection();
  remember_layout_32();

  if (install_keyboard() != 0) {
    std::fprintf(stderr, "talvoric: the keyboard could not be set up\n");
    return -2;
  }
  // Ctrl+Z and Ctrl+Y count as pressed, however late they are handled.
  read_history_keys_as_pressed();
  // A held canvas tool key then acts once, when it really comes up.
  use_detectable_key_repeat();
  keep_point_decimals();
  three_finger_flag = FALSE;  // Ctrl+Alt+End must not end the editor
  init_stage = 2;

  if (install_mouse() == -1) {
    std::fprintf(stderr, "talvoric: the mouse could not be set up\n");
    return -3;
  }
  init_stage = 3;
  install_timer();

  // The selector comes back after a mode that cannot be set, until a mode
  // is set or the selector is cancelled.
  for (;;) {
    set_color_depth(32);
    if (!set_probe_mode()) {
      std::fprintf(stderr, "talvoric: no graphics mode of 320 x 200 can be set for the mode selector\n");
      return -4;
    }
    show_window_icon();
    set_gui_colours();

    set_window_title_utf8("Please select GFX Mode:");
    if (gfx_mode_select_filter(&mode_card, &mode_w, &mode_h, &mode_depth, gfx_mode_filter) == 0)
      return -5;

    set_color_depth(mode_depth);
    if (mode_depth == 8) restore_layout_32();
    if (set_gfx_mode(mode_card, mode_w, mode_h, 0, 0) == 0) break;
    const std::string chosen = chosen_mode_text();
    set_color_depth(8);
    restore_layout_32();
    if (!set_probe_mode()) {
      std::fprintf(stderr, "talvoric: the chosen mode (%s) cannot be set, nor a mode for a message\n",
                   chosen.c_str());
      return -4;
    }
    std::fprintf(stderr, "talvoric: the chosen mode (%s) cannot be set; choose another\n",
                 chosen.c_str());
    set_palette(default_palette);  // the box's colours come from it
    error_box_lines("Error! Can not set selected mode.", {chosen, "Choose another mode."},
                    "T&oo bad.", 'o');
    // The selector offers its usual choice again, a window of 800 x 600.
    mode_card = GFX_AUTODETECT_WINDOWED;
    mode_w = 800;
    mode_h = 600;
    mode_depth = 32;
  }
  show_window_icon();
  gui_font = font;
  keep_point_decimals();
  init_stage = 4;

  set_window_title_utf8(main_window_title);
  set_display_switch_mode(SWITCH_BACKGROUND);
  // A held canvas tool key must not wait for a release that another window got.
  watch_keyboard_focus();

  buffer_w = SCREEN_W > 800 ? SCREEN_W : 800;
  buffer_h = SCREEN_H > 600 ? SCREEN_H : 600;
  gui_buffer = create_bitmap(buffer_w, buffer_h);
  if (gui_buffer == nullptr) {
    error_box("Error! Not enough memory.", "T&oo bad.", 'o');
    return -6;
  }
  pointer_save = mouse_sprite != nullptr ? create_bitmap(mouse_sprite->w, mouse_sprite->h) : nullptr;
  if (pointer_save == nullptr) {
    destroy_bitmap(gui_buffer);
    gui_buffer = nullptr;
    error_box("Error! Not enough memory.", "T&oo bad.", 'o');
    return -6;
  }
  init_stage = 5;

  modal_active = false;
  close_requested = false;
  close_unavailable = false;
  LOCK_VARIABLE(close_requested);
  LOCK_VARIABLE(modal_active);
  LOCK_FUNCTION(on_close_button);
  if (set_close_button_callback(on_close_button) != 0) close_unavailable = true;

  // The shipped files: from the current folder, beside the executable or
  // from the installed share folder, whichever has them first.
  const std::vector<std::string> folders = data_search_folders();
  lang_clear(lang_text);
  lang_clear_more(lang_more_text);
  const int lang_result = load_start_language(folders);
  if (lang_result == kNoLanguageFile) {
    not_found_box("Error! Languagefile not found!", "T&oo bad.", default_language_name, folders);
    return -7;
  }
  if (lang_result != 0) {
    language_error_box(lang_result);
    return -7;
  }
  lang_distribute();
  clear_dialog_buffers();
  lang_set_library_texts();

  file_ext_clear();
  if (file_ext_build() != 0) {
    error_box("Error! Not enough memory!", "T&oo bad!", 'o');
    lang_free(lang_text);
    lang_free_more(lang_more_text);
    return -7;
  }
  init_stage = 6;

  if (mode_depth == 8) set_up_palette();

  const std::string data = find_in_folders(folders, data_file_name);
  if (data.empty()) {
    not_found_box("Error! Datafile not found.", "T&oo bad.", data_file_name, folders);
    return -8;
  }
  switch (load_data_file(data.c_str())) {
    case DATA_LOAD_OK: break;
    case DATA_LOAD_DAMAGED:
      error_box_lines("Error! Datafile is damaged.", {data}, "T&oo bad.", 'o');
      return -8;
    case DATA_LOAD_MISSING:
      error_box_lines("Error! Datafile not found.", {data}, "T&oo bad.", 'o');
      return -8;
    default: return -8;  // not even the name could be converted: no box
  }
  store_data_file_pictures();
  init_stage = 7;

  LOCK_VARIABLE(scroll_flags);
  LOCK_VARIABLE(scroll_x);
  LOCK_VARIABLE(scroll_y);
  LOCK_VARIABLE(buffer_w);
  LOCK_VARIABLE(buffer_h);
  LOCK_VARIABLE(mode_w);
  LOCK_VARIABLE(mode_h);
  LOCK_FUNCTION(scroll_timer);
  if (install_int_ex(scroll_timer, MSEC_TO_TIMER(50)) != 0) {
    error_box("Error! Can't install scroll timer.", "T&oo bad.", 'o');
    return -9;
  }
  init_stage = 8;
  return 0;
}

void app_shutdown() {
  if (init_stage >= 1) set_close_button_callback(nullptr);
  if (init_stage >= 8) remove_int(scroll_timer);
  if (init_stage >= 7) unload_data_file();
  if (init_stage >= 6) {
    lang_free(lang_text);
    lang_free_more(lang_more_text);
    file_ext_free();
  }
  if (init_stage >= 5) {
    free_shown_frame();
    canvas_target.clear();
    BITMAP** const owned[] = {&export_bitmap, &canvas_bitmap, &pointer_save, &gui_buffer};
    for (BITMAP** b : owned) {
      if (*b != nullptr) destroy_bitmap(*b);
      *b = nullptr;
    }
  }
  if (init_stage >= 4) set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
  if (init_stage >= 3) remove_mouse();
  if (init_stage >= 2) remove_keyboard();
  if (init_stage >= 1) allegro_exit();
}
