// The editor's screen state for in-process dialog tests, on top of
// XvfbAllegro (tests/xvfb_allegro_env.h): an 800 x 600 memory bitmap as the
// screen, the GUI buffer and pointer store, the shipped language wired into
// the dialogs, cleared text buffers, an empty test_document(). Every dialog and
// menu table, the automatic-render switch and the edited coefficients are
// restored after each test, so tests may change them freely.
//
// A test file using it needs TALVORIC_DEFAULT_LANG (the built language file)
// and must add the XvfbAllegro environment itself.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/ca_list.h"
#include "editor/controls.h"
#include "editor/edit_history.h"
#include "editor/gui_state.h"
#include "editor/panel.h"
#include "editor/preview.h"
#include "editor/dialogs.h"
#include "resources/lang.h"
#include "tests/edit_setup.h"
#include "tests/xvfb_allegro_env.h"
#ifdef TALVORIC_SHELL_TESTS
// The shell's tests wire its menus too, as start-up does.
#include "app/menus.h"
#endif

// A copy of every dialog table (and in the shell's tests every menu), put
// back on destruction.
class TableSnapshot {
 public:
  TableSnapshot() {
    for (const Table& t : tables()) saved_.emplace_back(t.bytes, t.size);
  }
  ~TableSnapshot() {
    const std::vector<Table> all = tables();
    for (size_t i = 0; i < all.size(); ++i) std::memcpy(all[i].bytes, saved_[i].data(), all[i].size);
  }
  TableSnapshot(const TableSnapshot&) = delete;
  TableSnapshot& operator=(const TableSnapshot&) = delete;

 private:
  struct Table {
    char* bytes;
    size_t size;
  };
  template <typename T, size_t N>
  static Table table(T (&array)[N]) {
    return {reinterpret_cast<char*>(array), sizeof array};
  }
  static std::vector<Table> tables() {
    return {table(main_dialog),        table(type_dialog),       table(mode_dialog),
            table(distance_dialog),    table(colour_dialog),     table(poly_dialog),
            table(canvas_size_dialog), table(image_size_dialog), table(code_name_dialog),
            table(save_changes_dialog), table(about_dialog),      table(png_depth_dialog)
#ifdef TALVORIC_SHELL_TESTS
            , table(main_menu),        table(file_menu),         table(options_menu),
            table(info_menu)
#endif
    };
  }
  std::vector<std::string> saved_;
};

// ASCII text in the GUI text format.
inline std::string gui_string(const std::string& ascii) {
  std::string out((ascii.size() + 1) * uwidth_max(U_CURRENT), '\0');
  do_uconvert(ascii.c_str(), U_ASCII, &out[0], U_CURRENT, static_cast<int>(out.size()));
  return out;
}

// GUI text back to ASCII (characters above 127 become '^').
inline std::string ascii_string(const char* gui) {
  if (gui == nullptr) return "(null)";
  std::string out(static_cast<size_t>(ustrlen(gui)) + 1, '\0');
  do_uconvert(gui, U_CURRENT, &out[0], U_ASCII, static_cast<int>(out.size()));
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Writes ASCII text into a dialog text buffer of the given size in bytes.
inline void set_gui_text(char* buffer, int size, const std::string& ascii) {
  std::memset(buffer, 0, static_cast<size_t>(size));
  do_uconvert(ascii.c_str(), U_ASCII, buffer, U_CURRENT, size);
}

// The one change id posted and not yet applied: 0 for none, -1 when more
// than one waits.
inline int posted_change() {
  const std::vector<int>& ids = pending_change.ids();
  if (ids.empty()) return 0;
  return ids.size() == 1 ? ids.front() : -1;
}

// Types ASCII text after what a main_dialog field holds, key by key as the
// dialog engine delivers them, and no Enter: the field holds the text
// uncommitted, as after a user who typed and did nothing else.
inline void type_uncommitted(int field, const std::string& ascii) {
  DIALOG& d = main_dialog[field];
  d.d2 = ustrlen(static_cast<const char*>(d.dp));
  for (char ch : ascii) {
    const int c = static_cast<unsigned char>(ch);
    // Backspace ('\b') comes with its key, as from the keyboard.
    const int scancode = c == 8 ? KEY_BACKSPACE : 0;
    const int r = d.proc(MSG_CHAR, &d, (scancode << 8) | c);
    if ((r & (D_USED_CHAR | D_CLOSE)) == 0) d.proc(MSG_UCHAR, &d, c);
  }
}

// Makes the document, as it is now, one recorded edit away from its saved
// state, as if the user had just typed its name: it counts as unsaved.
inline void mark_document_changed() {
  const std::u16string name = test_document().get_name();
  test_document().set_name(name + u"~");
  restart_history();
  test_document().set_name(name);
  record_edit();
}

class EditorScreen : public ::testing::Test {
 protected:
  static constexpr int kWidth = 800, kHeight = 600;

  void SetUp() override {
    SKIP_WITHOUT_XVFB();
    snapshot_ = std::make_unique<TableSnapshot>();
    screen_ = std::make_unique<ScreenStandIn>(kWidth, kHeight);
    gui_buffer = create_bitmap(kWidth, kHeight);
    ASSERT_NE(gui_buffer, nullptr);
    clear_to_color(gui_buffer, makecol(0, 0, 0));
    pointer_save = create_bitmap(mouse_sprite != nullptr ? mouse_sprite->w : 16,
                                 mouse_sprite != nullptr ? mouse_sprite->h : 16);
    ASSERT_NE(pointer_save, nullptr);
    mode_w = buffer_w = kWidth;
    mode_h = buffer_h = kHeight;
    scroll_x = scroll_y = 0;
    gui_font = font;
    gui_set_screen(gui_buffer);
    lang_clear(lang_text);
    ASSERT_EQ(lang_load(TALVORIC_DEFAULT_LANG, lang_text), 0);
#ifdef TALVORIC_SHELL_TESTS
    lang_distribute();
#else
    distribute_dialog_texts();
#endif
    clear_dialog_buffers();
    test_document().clear();
    test_document().set_width(320);
    test_document().set_height(240);
    restart_history();
    pending_change.clear();
    drop_typed_field();
    nav_key_seen = false;
    saved_auto_render_ = auto_render;
  }

  void TearDown() override {
    // A set-up that was skipped for want of an X server made nothing.
    if (!XvfbAllegro::running()) return;
    test_document().clear();
    canvas_target.clear();
    BITMAP** const owned[] = {&canvas_bitmap, &export_bitmap, &pointer_save, &gui_buffer};
    for (BITMAP** b : owned) {
      if (*b != nullptr) destroy_bitmap(*b);
      *b = nullptr;
    }
    gui_set_screen(nullptr);
    lang_free(lang_text);
    snapshot_.reset();  // the tables point into the freed texts no more
    screen_.reset();
    pending_change.clear();
    drop_typed_field();
    mouse_b = 0;
    clear_keybuf();
    auto_render = saved_auto_render_;
    for (double& c : edit_coefficients) c = 0.0;
  }

  // Sends a message to object index of dialog the way the engine does.
  static int send(DIALOG* dialog, int index, int msg, int c = 0) {
    return dialog[index].proc(msg, &dialog[index], c);
  }

  std::unique_ptr<TableSnapshot> snapshot_;
  std::unique_ptr<ScreenStandIn> screen_;
  bool saved_auto_render_ = true;
};
