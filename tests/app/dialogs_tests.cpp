// The dialog tables as start-up leaves them: language words wired in, text
// buffers cleared, colours and geometry adjusted for the GUI buffer's size.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/main_loop.h"
#include "app/menus.h"
#include "editor/edit_history.h"
#include "resources/data_file.h"
#include "tests/editor_fixture.h"

namespace {

const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

using Dialogs = EditorScreen;

struct Geometry {
  int x, y, w, h;
};

Geometry geometry(int index) {
  const DIALOG& d = main_dialog[index];
  return {d.x, d.y, d.w, d.h};
}

TEST_F(Dialogs, MainDialogEndsAfterItsFiftySevenObjects) {
  EXPECT_EQ(main_dialog[MAIN_YIELD].proc, d_history_keys_proc);
  EXPECT_EQ(main_dialog[MAIN_OBJECT_COUNT].proc, nullptr);
  // The spacer keeps the indices after it but is never shown.
  EXPECT_TRUE(main_dialog[MAIN_LIST_SPACER].flags & D_HIDDEN);
  // Every secondary dialog: frame first, then d_frame_proc and d_yield_proc
  // right before its terminator.
  DIALOG* const secondary[] = {type_dialog,        mode_dialog,       distance_dialog,
                               colour_dialog,      poly_dialog,       canvas_size_dialog,
                               image_size_dialog,  code_name_dialog,  save_changes_dialog,
                               about_dialog};
  for (DIALOG* d : secondary) {
    int n = 0;
    while (d[n].proc != nullptr) ++n;
    ASSERT_GE(n, 3);
    EXPECT_EQ(d[0].proc, d_shadow_box_proc);
    EXPECT_EQ(d[n - 2].proc, d_frame_proc);
    EXPECT_EQ(d[n - 1].proc, d_yield_proc);
  }
}

TEST_F(Dialogs, StartUpShiftsAndColoursAnEightHundredWideBuffer) {
  Geometry before[MAIN_OBJECT_COUNT];
  for (int i = 0; i < MAIN_OBJECT_COUNT; ++i) before[i] = geometry(i);
  adjust_dialogs(800, 600);
  adjust_menus();
  const int th = text_height(font);
  for (int i = 0; i < MAIN_OBJECT_COUNT; ++i) {
    const Geometry now = geometry(i);
    const bool shifted = i >= MAIN_NAME_LABEL && i <= MAIN_RENDER;
    EXPECT_EQ(now.x, before[i].x + (shifted ? 3 : 0)) << "object " << i;
    const bool heading =
        i == MAIN_FIELDS_HEADING || i == MAIN_LIST_HEADING || i == MAIN_CANVAS_HEADING;
    EXPECT_EQ(now.y, before[i].y - (heading ? th : 0)) << "object " << i;
    EXPECT_EQ(now.h, heading ? th : before[i].h) << "object " << i;
    EXPECT_EQ(now.w, before[i].w) << "object " << i;
  }
  EXPECT_EQ(main_dialog[MAIN_CLEAR].bg, makecol(192, 192, 255));
  EXPECT_EQ(main_dialog[MAIN_LIST].fg, makecol(0, 0, 0));
  EXPECT_EQ(main_dialog[MAIN_LIST].bg, makecol(255, 255, 255));
  EXPECT_EQ(save_changes_dialog[3].fg, makecol(255, 0, 0));
  EXPECT_EQ(save_changes_dialog[3].bg, makecol(255, 255, 200));
  EXPECT_EQ(about_dialog[1].bg, makecol(0, 0, 72));
  EXPECT_EQ(colour_dialog[COLOUR_GREEN].fg, makecol(0, 255, 0));
  EXPECT_EQ(options_menu[OPTIONS_AUTO_RENDER_ITEM].flags, auto_render ? D_SELECTED : 0);
}

TEST_F(Dialogs, AWiderBufferGivesTheRoomToTheCanvasAndTheList) {
  adjust_dialogs(1024, 768);
  const DIALOG* d = main_dialog;
  EXPECT_EQ(d[MAIN_CANVAS].w, 623);
  EXPECT_EQ(d[MAIN_CANVAS].h, 468);
  EXPECT_EQ(d[MAIN_LIST].w, 621);
  for (int i : {MAIN_LIST_SCROLL_UP, MAIN_LIST_MOVE_UP, MAIN_LIST_MOVE_DOWN, MAIN_LIST_SCROLL_DOWN})
    EXPECT_EQ(d[i].x, 765 + 3 + 223) << "object " << i;
  for (int i : {MAIN_CANVAS_SIZE, MAIN_CANVAS_DOWN, MAIN_RENDER})
    EXPECT_EQ(d[i].y, 571 + 168) << "object " << i;
  // The canvas buttons centre on the wider canvas (x 368, w 623, the up
  // button 50 wide): down at 368 + 311 - 25, render right of it.
  EXPECT_EQ(d[MAIN_CANVAS_UP].x, 654);
  EXPECT_EQ(d[MAIN_CANVAS_DOWN].x, 654);
  EXPECT_EQ(d[MAIN_RENDER].x, 368 + 311 + 25 + 2);
  EXPECT_EQ(d[MAIN_CANVAS_RIGHT].x, 767 + 3 + 224);
  EXPECT_EQ(d[MAIN_CANVAS_RIGHT].y, 269 + 234 - 25);
  EXPECT_EQ(d[MAIN_CANVAS_LEFT].y, 269 + 234 - 25);
  EXPECT_EQ(d[MAIN_MENU].w, 1024);
  EXPECT_EQ(d[MAIN_MENU_BACKGROUND].w, 1024);
}

TEST_F(Dialogs, ATallerButNotWiderBufferChangesNothingMore) {
  Geometry at_800x600[MAIN_OBJECT_COUNT];
  {
    TableSnapshot unadjusted;  // put back at the end of this block
    adjust_dialogs(800, 600);
    for (int i = 0; i < MAIN_OBJECT_COUNT; ++i) at_800x600[i] = geometry(i);
  }
  adjust_dialogs(800, 1000);
  for (int i = 0; i < MAIN_OBJECT_COUNT; ++i) {
    const Geometry now = geometry(i);
    EXPECT_EQ(now.x, at_800x600[i].x) << "object " << i;
    EXPECT_EQ(now.y, at_800x600[i].y) << "object " << i;
    EXPECT_EQ(now.w, at_800x600[i].w) << "object " << i;
    EXPECT_EQ(now.h, at_800x600[i].h) << "object " << i;
  }
}

TEST_F(Dialogs, LanguageEntriesReachMenusAndDialogs) {
  // Spot checks across every kind of assignment.
  EXPECT_EQ(main_menu[0].text, lang_text[0]);
  EXPECT_EQ(main_menu[2].text, lang_text[18]);
  // Open recent (item 2) stands after Open; the items from Save on follow it.
  EXPECT_EQ(file_menu[1].text, lang_text[2]);
  EXPECT_EQ(file_menu[FILE_EXIT_ITEM].text, lang_text[14]);
  EXPECT_EQ(file_menu[5].text, lang_text[6]);
  EXPECT_EQ(ascii_string(file_menu[FILE_OPEN_RECENT_ITEM].text), "Open &recent");
  EXPECT_EQ(file_menu[FILE_OPEN_RECENT_ITEM].child, recent_menu);
  EXPECT_EQ(file_menu[9].text, lang_text[11]);
  // The PNG export (item 8, after the other image exports) and its depth
  // chooser: further entries of the language file, in English while the
  // file loaded has none (as here).
  EXPECT_EQ(file_menu[7].text, lang_text[8]);
  EXPECT_EQ(ascii_string(file_menu[FILE_EXPORT_PNG_ITEM].text), "Export PN&G...");
  EXPECT_EQ(ascii_string(static_cast<char*>(png_depth_dialog[PNG_DEPTH_HEADING].dp)),
            "PNG colour depth");
  EXPECT_EQ(png_depth_dialog[PNG_DEPTH_OK].dp, lang_text[24]);
  EXPECT_EQ(png_depth_dialog[PNG_DEPTH_CANCEL].dp, lang_text[25]);
  EXPECT_EQ(options_menu[1].text, lang_text[17]);
  EXPECT_EQ(info_menu[0].text, lang_text[19]);
  EXPECT_EQ(save_changes_dialog[1].dp, lang_text[82]);
  EXPECT_EQ(save_changes_dialog[6].dp, lang_text[25]);
  EXPECT_EQ(poly_dialog[POLY_OK].dp, lang_text[24]);
  EXPECT_EQ(poly_dialog[POLY_CANCEL].dp, lang_text[25]);
  EXPECT_EQ(image_size_dialog[3].dp, lang_text[9]);
  EXPECT_EQ(code_name_dialog[3].dp, lang_text[12]);
  EXPECT_EQ(main_dialog[MAIN_RENDER].dp, lang_text[55]);
  EXPECT_EQ(main_dialog[MAIN_EXTENT_LABEL].dp, lang_text[39]);
  EXPECT_EQ(main_dialog[MAIN_SIZE_Y_LABEL].dp, lang_text[41]);
  EXPECT_EQ(about_dialog[10].dp, lang_text[21]);
  EXPECT_EQ(about_dialog[5].dp, static_cast<void*>(about_author));
  // Buttons whose words depend on the selection keep their placeholder.
  EXPECT_EQ(ascii_string(static_cast<char*>(main_dialog[MAIN_TYPE].dp)), ".");
}

TEST_F(Dialogs, TheUnderlinedLetterIsTheOneAfterTheAmpersand) {
  struct Case {
    const char* utf8;
    int letter;
  };
  const Case cases[] = {
      {"&Save", 'S'},          {"Save &as...", 'a'},     {"&Discard", 'D'},
      {"Cancel", 0},           {"", 0},                  {"Q&&A", 0},
      {"Q&&A &now", 'n'},      {"ends with &", 0},       {"\xC3\x96&ffnen", 'f'},
      {"&\xC3\x9C" "ber", 0xDC}, {"&\xD0\x94\xD0\xB0", 0x0414},
  };
  for (const Case& c : cases) {
    char gui[128];
    do_uconvert(c.utf8, U_UTF8, gui, U_CURRENT, sizeof gui);
    EXPECT_EQ(underlined_letter(gui), c.letter) << c.utf8;
  }
  EXPECT_EQ(underlined_letter(nullptr), 0);
}

// The question's buttons answer to the letters their words underline, in
// every language; Cancel underlines none.
TEST_F(Dialogs, TheQuestionsButtonsTakeTheirUnderlinedLetters) {
  EXPECT_EQ(save_changes_dialog[SAVE_CHANGES_SAVE].key, 'S');
  EXPECT_EQ(save_changes_dialog[SAVE_CHANGES_SAVE_AS].key, 'a');
  EXPECT_EQ(save_changes_dialog[SAVE_CHANGES_DISCARD].key, 'D');
  EXPECT_EQ(save_changes_dialog[SAVE_CHANGES_CANCEL].key, 0);

  const std::string default_path = TALVORIC_DEFAULT_LANG;
  const std::string german = default_path.substr(0, default_path.rfind('/') + 1) + "deutsch.sarnix_lang";
  lang_free(lang_text);
  ASSERT_EQ(lang_load(german.c_str(), lang_text), 0);
  lang_distribute();
  EXPECT_EQ(save_changes_dialog[SAVE_CHANGES_SAVE].key, 'S');     // &Speichern
  EXPECT_EQ(save_changes_dialog[SAVE_CHANGES_SAVE_AS].key, 'u');  // Speichern &unter...
  EXPECT_EQ(save_changes_dialog[SAVE_CHANGES_DISCARD].key, 'V');  // &Verwerfen
  EXPECT_EQ(save_changes_dialog[SAVE_CHANGES_CANCEL].key, 0);
}

// The about dialog laid out as it opens, with the shipped data file's
// pictures and the shipped words: no text stands on a picture, and every
// object lies inside the frame.
TEST_F(Dialogs, TheAboutDialogPutsNoTextOnItsPictures) {
  ASSERT_EQ(load_data_file(TALVORIC_DATA_FILE), DATA_LOAD_OK);
  store_data_file_pictures();
  lang_distribute();
  const int th = text_height(font);
  position_dialog(about_dialog, 2 * th, 2 * th);
  DIALOG_PLAYER* const player = init_dialog(about_dialog, -1);
  ASSERT_NE(player, nullptr);

  struct Box {
    int x, y, w, h;
  };
  auto box = [](int i) { return Box{about_dialog[i].x, about_dialog[i].y, about_dialog[i].w, about_dialog[i].h}; };
  auto overlap = [](Box a, Box b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  };
  for (int picture : {ABOUT_PICTURE_1, ABOUT_PICTURE_0}) {
    ASSERT_GT(about_dialog[picture].h, 0) << picture;
    for (int text = 1; text < ABOUT_PICTURE_0; ++text) {
      if (text == ABOUT_PICTURE_1) continue;
      const Box t = box(text), p = box(picture);
      EXPECT_FALSE(overlap(t, p)) << "object " << text << " (" << t.x << "," << t.y << " " << t.w
                                  << "x" << t.h << ") on picture " << picture << " (" << p.x
                                  << "," << p.y << " " << p.w << "x" << p.h << ")";
    }
  }
  const Box frame = box(0);
  for (int i = 1; i <= ABOUT_PICTURE_0; ++i) {
    const Box o = box(i);
    EXPECT_TRUE(o.x >= frame.x && o.y >= frame.y && o.x + o.w <= frame.x + frame.w &&
                o.y + o.h <= frame.y + frame.h)
        << "object " << i;
  }
  shutdown_dialog(player);
  active_dialog = nullptr;
  about_dialog[ABOUT_PICTURE_1].dp = nullptr;
  about_dialog[ABOUT_PICTURE_0].dp = nullptr;
  unload_data_file();
}

// Opened as the loop opens it, with the focus on OK, the about dialog
// closes on Enter as on a click of OK; Escape closes it too.
TEST_F(Dialogs, TheAboutDialogClosesOnEnter) {
  ASSERT_EQ(load_data_file(TALVORIC_DATA_FILE), DATA_LOAD_OK);
  store_data_file_pictures();
  lang_distribute();
  const int th = text_height(font);
  position_dialog(about_dialog, 2 * th, 2 * th);
  const struct {
    int scancode, character, closed_by;
  } keys[] = {{KEY_ENTER, 13, ABOUT_OK}, {KEY_ENTER_PAD, 13, ABOUT_OK}, {KEY_ESC, 27, -1}};
  for (const auto& k : keys) {
    clear_keybuf();
    simulate_keypress((k.scancode << 8) | k.character);
    EXPECT_EQ(run_dialog(about_dialog, ABOUT_OK), k.closed_by) << "key " << k.scancode;
  }
  clear_keybuf();
  active_dialog = nullptr;
  about_dialog[ABOUT_PICTURE_1].dp = nullptr;
  about_dialog[ABOUT_PICTURE_0].dp = nullptr;
  unload_data_file();
}

TEST_F(Dialogs, ClearingEmptiesEveryTextBuffer) {
  char* const buffers[] = {field_text(main_dialog, MAIN_NAME),
                           field_text(main_dialog, MAIN_X_UNIT),
                           field_text(main_dialog, MAIN_DEGREE),
                           field_text(poly_dialog, POLY_FIELD),
                           field_text(canvas_size_dialog, CANVAS_SIZE_HEIGHT),
                           field_text(image_size_dialog, IMAGE_SIZE_WIDTH),
                           field_text(code_name_dialog, CODE_NAME_FIELD),
                           coefficient_lines[31]};
  for (char* b : buffers) std::memset(b, 'x', 8);
  clear_dialog_buffers();
  for (char* b : buffers) EXPECT_EQ(ustrlen(b), 0);
  // Sizes as the fields are told: the last byte of each buffer exists and is
  // zero (ASan would stop a smaller one).
  EXPECT_EQ(field_text(main_dialog, MAIN_NAME)[DOCUMENT_TEXT_SIZE - 1], 0);
  EXPECT_EQ(field_text(main_dialog, MAIN_STRENGTH)[NUMBER_TEXT_SIZE - 1], 0);
  EXPECT_EQ(main_dialog[MAIN_NAME].d1, 40);
  EXPECT_EQ(poly_dialog[POLY_FIELD].d1, 30);
}

}  // namespace
