/*
 * Puts a message in front of the user and holds the program until it is dismissed. The boxes run
 * through the library's GUI: they switch it to the screen, set the alert colours, run an alert or
 * a dialog built here, then switch back to the buffer with the editor's colours. The banner paints
 * straight onto the screen and polls the keyboard and mouse itself, then puts back the GUI target
 * it found. Texts must be in the GUI format before they are measured or drawn, so ASCII strings
 * and file names are converted first, and long file names are shortened to fit.
 */
#include "editor/error_box.h"

#include <allegro.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "editor/gui_mode.h"
#include "editor/gui_state.h"
#include "editor/window_title.h"

namespace {

// A zeroed copy of an ASCII string in the GUI text format, owned by the
// caller (free); null when it cannot be allocated.
char* convert_ascii(const char* text) {
  // Room for the widest encoding of every character and of the terminator: at 2 bytes a character,
  // "OK" takes (2 + 1) * 2 = 6 bytes.
  const size_t size = (std::strlen(text) + 1) * static_cast<size_t>(uwidth_max(U_CURRENT));
  char* buffer = static_cast<char*>(std::calloc(size, 1));
  if (buffer != nullptr) do_uconvert(text, U_ASCII, buffer, U_CURRENT, static_cast<int>(size));
  return buffer;
}

// An index outside the key array counts as not pressed, so a banner given one can be dismissed
// only by a click.
bool key_down(int k) { return k >= 0 && k < KEY_MAX && key[k]; }

// The characters of a text in the GUI format.
std::vector<int> characters_of(const char* text) {
  std::vector<int> out;
  for (const char* p = text; ugetc(p) != 0; p += ucwidth(ugetc(p))) out.push_back(ugetc(p));
  return out;
}

// The GUI text of the characters, with "..." in place of those from first
// to first + count.
std::string gui_text_without(const std::vector<int>& chars, size_t first, size_t count) {
  std::string out;
  char one[8];
  auto append = [&](int c) {
    const int n = usetc(one, c);
    out.append(one, static_cast<size_t>(n));
  };
  for (size_t i = 0; i < chars.size(); ++i) {
    // The dots go in once, where the gap starts: "abcdefgh" with first 3 and count 2 becomes
    // "abc...fgh". A count of 0 copies the text unchanged.
    if (i == first && count > 0) {
      for (int k = 0; k < 3; ++k) append('.');
    }
    if (i < first || i >= first + count) append(chars[i]);
  }
  // The string's own terminator is a single zero byte, too short for a format with wider
  // characters, so a zero in the GUI format is stored as part of the contents.
  char end[8];
  out.append(end, static_cast<size_t>(usetc(end, 0)));
  return out;
}

// A file-system name as GUI text no wider than max_width pixels in f.
std::string fitting_gui_text(const std::string& name, FONT* f, int max_width) {
  std::vector<char> buffer((name.size() + 1) * static_cast<size_t>(uwidth_max(U_CURRENT)) + 8, 0);
  do_uconvert(name.c_str(), get_filename_encoding(), buffer.data(), U_CURRENT,
              static_cast<int>(buffer.size()));
  const std::vector<int> chars = characters_of(buffer.data());
  size_t cut = 0;
  std::string text = gui_text_without(chars, 0, 0);
  // The gap widens by one character a turn and stays centred: of 10 characters, cut 1 drops index
  // 4, cut 2 drops 4 and 5, cut 3 drops 3 to 5. When everything is cut the loop ends with "..."
  // alone, even if that is still too wide.
  while (text_length(f, text.c_str()) > max_width && cut < chars.size()) {
    ++cut;
    text = gui_text_without(chars, (chars.size() - cut) / 2, cut);
  }
  return text;
}

}  // namespace

void error_box(const char* message, const char* button, int key_char) {
  char* text = convert_ascii(message);
  char* caption = convert_ascii(button);
  // Either copy may have succeeded, and free accepts null, so both are released. Nothing of the
  // GUI has been changed yet.
  if (text == nullptr || caption == nullptr) {
    std::free(text);
    std::free(caption);
    return;
  }

  use_screen_gui();
  set_window_title_utf8("Error!");
  gui_fg_color = makecol(255, 0, 0);
  gui_bg_color = makecol(255, 255, 200);
  alert(text, nullptr, nullptr, caption, nullptr, key_char, 0);

  // Fixed values rather than the previous ones: the editor's colours.
  gui_fg_color = makecol(0, 0, 0);
  gui_bg_color = makecol(255, 255, 255);
  restore_main_window_title();
  // Goes to the buffer whatever the GUI drew on before; the previous target is not remembered
  // here, unlike in critical_box_lines.
  use_buffer_gui();
  std::free(text);
  std::free(caption);
}

void error_box_lines(const char* message, const std::vector<std::string>& details,
                     const char* button, int key_char) {
  if (details.empty()) {
    error_box(message, button, key_char);
    return;
  }
  std::unique_ptr<char, decltype(&std::free)> text(convert_ascii(message), &std::free);
  std::unique_ptr<char, decltype(&std::free)> caption(convert_ascii(button), &std::free);
  // Must stay ahead of use_screen_gui: a return after it would leave the GUI on the screen in the
  // alert colours.
  if (text == nullptr || caption == nullptr) return;

  use_screen_gui();
  set_window_title_utf8("Error!");
  gui_fg_color = makecol(255, 0, 0);
  gui_bg_color = makecol(255, 255, 200);

  // Laid out as the library lays out its alerts: a line of text per line,
  // the button two lines below the last, the box as wide as the widest line
  // plus four spaces, centred on the screen.
  char space[8];
  // The inner call writes the space and returns its width in bytes, which is where the outer call
  // puts the terminator.
  usetc(space + usetc(space, ' '), 0);
  const int avg_w = text_length(font, space);
  const int th = text_height(font);
  // Two spaces more than the box adds around its widest line, so a fitted detail leaves the box
  // narrower than the screen: at 800 pixels and 8 per space, text up to 752 and a box of 784. The
  // message itself is not shortened.
  const int max_text = SCREEN_W - 6 * avg_w;
  std::vector<std::string> lines;
  for (const std::string& d : details) lines.push_back(fitting_gui_text(d, font, max_text));

  int widest = text_length(font, text.get());
  for (const std::string& l : lines) widest = MAX(widest, text_length(font, l.c_str()));
  const int button_w = gui_strlen(caption.get());
  // Keeps the box wider than its button when the texts are short: a 16-pixel caption with 8-pixel
  // spaces gives (16 + 56) * 4 / 3 = 96, plus 32 is 128, around a button of 40.
  widest = MAX(widest, (button_w + avg_w * 7) * 4 / 3) + avg_w * 4;

  const int count = static_cast<int>(lines.size()) + 1;
  // Box, text lines, button, yield object and a zeroed entry whose null procedure ends the dialog.
  // Two details make count 3 and 7 entries: box 0, texts 1 to 3, button 4, yield 5, end 6.
  std::vector<DIALOG> dialog(static_cast<size_t>(count) + 4, DIALOG{});
  dialog[0] = {d_shadow_box_proc, 0, 0, widest, th * (count + 7), 0, 0, 0, 0, 0, 0,
               nullptr, nullptr, nullptr};
  for (int i = 0; i < count; ++i) {
    const char* line = i == 0 ? text.get() : lines[static_cast<size_t>(i - 1)].c_str();
    // With a width of 0, x is the centre of the text. The entries point into text and lines, so
    // neither may change until the dialog has closed.
    dialog[static_cast<size_t>(i) + 1] = {d_ctext_proc, widest / 2, th * (i + 1), 0, th, 0, 0,
                                          0, 0, 0, 0, const_cast<char*>(line), nullptr, nullptr};
  }
  const int button_index = count + 1;
  dialog[static_cast<size_t>(button_index)] = {
      d_button_proc, widest / 2 - (button_w + avg_w * 3) / 2, th * (count + 3), button_w + avg_w * 3,
      th * 2, 0, 0, key_char, D_EXIT, 0, 0, caption.get(), nullptr, nullptr};
  dialog[static_cast<size_t>(button_index) + 1] = {d_yield_proc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   nullptr, nullptr, nullptr};
  centre_dialog(dialog.data());
  set_dialog_color(dialog.data(), gui_fg_color, gui_bg_color);
  // Has to follow set_dialog_color, which sets every object's background; -1 draws the text
  // without one.
  for (int i = 1; i <= count; ++i) dialog[static_cast<size_t>(i)].bg = -1;

  // Keys typed earlier and a mouse button still held from the last click must not press the new
  // button at once.
  clear_keybuf();
  while (gui_mouse_b()) rest(1);
  popup_dialog(dialog.data(), button_index);

  gui_fg_color = makecol(0, 0, 0);
  gui_bg_color = makecol(255, 255, 255);
  set_window_title_utf8(main_window_title);
  use_buffer_gui();
}

void critical_box(const char* line1, const char* line2, const char* line3, const char* line4,
                  int k) {
  critical_box_lines({line1, line2, line3, line4}, k);
}

// Measures with the font critical_box_lines draws in and leaves four spaces free: 800 pixels with
// 8-pixel spaces leave 768 for the name.
std::string file_name_line(const std::string& name) {
  FONT* const f = gui_font != nullptr ? gui_font : font;
  char space[8];
  usetc(space + usetc(space, ' '), 0);
  const int margin = 4 * text_length(f, space);
  const int width = screen != nullptr ? screen->w : SCREEN_W;
  return fitting_gui_text(name, f, width - margin);
}

void critical_box_lines(const std::vector<const char*>& all_lines, int k) {
  BITMAP* const previous_target = gui_get_screen();
  FONT* const f = gui_font != nullptr ? gui_font : font;
  const int th = text_height(f);
  // The screen bitmap's own size: the same as SCREEN_W x SCREEN_H in every
  // mode the editor sets, and still right when a memory bitmap stands in.
  const int screen_w = screen->w;
  const int screen_h = screen->h;
  const int count = MAX(4, static_cast<int>(all_lines.size()));
  // The top stays put and extra lines push only the bottom down: at height 600 with 8-pixel text,
  // top is 276 and bottom 332 for up to four lines, 340 for five.
  const int top = screen_h / 2 - 3 * th;
  const int bottom = screen_h / 2 + 4 * th + (count - 4) * th;
  const int right = screen_w - 1;
  const int red = makecol(255, 0, 0);

  set_window_title_utf8("CRITICAL ERROR!");
  // The library's pointer is taken off before painting, since it would later put back the pixels
  // it saved from under itself, over the banner.
  show_mouse(nullptr);
  screen_drawn_elsewhere();
  acquire_screen();
  rectfill(screen, 0, top, right, top + th / 2, red);
  rectfill(screen, 0, top + th / 2 + 1, right, bottom - th / 2 - 1, makecol(0, 0, 0));
  rectfill(screen, 0, top + th / 2 + th + 4, right, top + 2 * th + 4, red);  // rule under line 1
  rectfill(screen, 0, bottom - th / 2, right, bottom, red);
  const int text_top = top + th / 2;
  for (size_t i = 0; i < all_lines.size(); ++i) {
    if (all_lines[i] == nullptr) continue;
    // The heading, then the rule, then one line under another.
    const int y = i == 0 ? text_top + 2 : text_top + (static_cast<int>(i) + 1) * th + 4;
    // With top 276 and 8-pixel text, the heading is at 282, the rule covers 292 to 296, and the
    // next lines start at 300, 308 and 316.
    textout_centre_ex(screen, f, all_lines[i], screen_w / 2, y, red, -1);
  }
  release_screen();
  show_mouse(screen);
  gui_set_screen(nullptr);

  for (;;) {
    poll_input();
    if (key_down(k)) break;
    // The banner spans the full width, so only the height is tested. The click counts once the
    // button is released, so that the press is not still held when the editor resumes.
    if ((mouse_b & 1) && mouse_y > top && mouse_y <= bottom + 1) {
      while (mouse_b & 1) {
        poll_input();
        rest(0);
      }
      break;
    }
    rest(0);
  }
  // Waits for the release, so that code reading the key array afterwards does not see the same
  // press.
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
  // These buffers can live on the stack because critical_box returns only after the banner is
  // dismissed.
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
