// The file menu's project flows: a new document, opening, saving and saving
// under a new name, with the unsaved-changes rule in front of new and open.
//
//   [shared pieces]   extension check, file-system names, overwrite question
//   [document state]  what new and open leave behind
//   [flows]           flow_new, flow_open, flow_save, flow_save_as
#include "app/file_flows.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/exit_signals.h"
#include "app/main_loop.h"
#include "app/menu_actions.h"
#include "app/menus.h"
#include "app/paths.h"
#include "app/settings.h"
#include "document/ca_list.h"
#include "document/file_problem.h"
#include "editor/controls.h"
#include "editor/dialogs.h"
#include "editor/dispatcher.h"
#include "editor/edit_history.h"
#include "editor/error_box.h"
#include "editor/gui_mode.h"
#include "editor/gui_state.h"
#include "editor/panel.h"
#include "editor/preview.h"
#include "resources/data_file.h"
#include "resources/lang.h"

// ---------------------------------------------------------------------------
// [shared pieces]

bool has_extension(const char* path, const char* extension) {
  if (path == nullptr || extension == nullptr) return false;
  return ustricmp(get_extension(path), extension) == 0;
}

std::string file_system_name(const char* path) {
  // Up to three bytes a character in UTF-8, one in ASCII.
  char name[PATH_SIZE * 3];
  std::memset(name, 0, sizeof name);
  if (path != nullptr) {
    do_uconvert(path, U_CURRENT, name, get_filename_encoding(), static_cast<int>(sizeof name));
  }
  return name;
}

bool confirm_overwrite(const char* path) {
  gui_fg_color = makecol(255, 0, 0);
  gui_bg_color = makecol(255, 255, 200);
  const int answer =
      alert(lang_entry(LANG_FILE_EXISTS), lang_entry(LANG_OVERWRITE_IT), path,
            lang_entry(LANG_OVERWRITE), lang_entry(LANG_KEEP_IT), 67, 59);
  gui_fg_color = makecol(0, 0, 0);
  gui_bg_color = makecol(255, 255, 255);
  return answer == 1;
}

void show_gui_buffer() {
  screen_drawn_elsewhere();
  blit(gui_buffer, screen, scroll_x, scroll_y, 0, 0, mode_w, mode_h);
}

void show_main_dialog_once() {
  use_buffer_gui();
  DIALOG_PLAYER* player = init_dialog(main_dialog, -1);
  if (player != nullptr) {
    clear_to_color(gui_buffer, gui_bg_color);
    dialog_message(main_dialog, MSG_DRAW, 0, nullptr);
    shutdown_dialog(player);
  }
  acquire_screen();
  show_gui_buffer();
  release_screen();
}

namespace {

// Ends the running dialog's objects and shows the editor on the screen, where
// the library's alerts and file selectors draw; the close button is ignored
// until modal_active is cleared again.
void hand_screen_to_library(bool whole_main_dialog) {
  acquire_screen();
  if (whole_main_dialog) {
    dialog_message(main_dialog, MSG_END, 0, nullptr);
  } else {
    broadcast_dialog_message(MSG_END, 0);
  }
  show_gui_buffer();
  release_screen();
  use_screen_gui();
  modal_active = true;
}

void take_screen_back() {
  modal_active = false;
  use_buffer_gui();
}

// The project goes to the top of Open recent, which shows it at once.
void note_recent_project(const std::string& file_name) {
  remember_recent_project(file_name);
  update_recent_menu();
}

// The recent project that the unsaved-changes question stands before.
std::string pending_recent;

bool is_project_name(const char* path) { return has_extension(path, file_ext[FILE_EXT_MIVO]); }

bool project_file_exists() { return file_exists(project_path, FA_ARCH | FA_HIDDEN, nullptr) != 0; }

// Saves the document under the project path; what it saved counts as saved
// from then on.
bool save_project() {
  const std::string name = file_system_name(project_path);
  if (save_document(name.c_str()) != 0) return false;
  note_recent_project(name);
  return true;
}

void show_save_failure(int reason_entry) {
  critical_box(lang_entry(LANG_FILE_ERROR), lang_entry(LANG_NOT_SAVED), lang_entry(reason_entry), lang_entry(LANG_ESC), KEY_ESC);
  next_view = VIEW_MAIN;
}

// ---------------------------------------------------------------------------
// [document state]

// The image export's size fields follow the document that was made or opened.
void set_image_size_fields(int w, int h) {
  char buffer[16];
  const char* const format = uconvert_ascii("%i", buffer);
  uszprintf(field_text(image_size_dialog, IMAGE_SIZE_WIDTH), NUMBER_TEXT_SIZE, format, w);
  uszprintf(field_text(image_size_dialog, IMAGE_SIZE_HEIGHT), NUMBER_TEXT_SIZE, format, h);
}

// After an open, whether it worked or not: the list starts at its top, the
// canvas has the document's size and shows its picture, and no field holds
// a value of the document that was there before.
void show_opened_document() {
  main_dialog[MAIN_LIST].d1 = 0;
  main_dialog[MAIN_LIST].d2 = 0;
  create_canvas_bitmap();
  reset_field_buffers();
  set_image_size_fields(document.get_width(), document.get_height());
  render_preview();
  // The render gives the screen back to the dialogs when it ends; the open
  // flow keeps it, and the close button stays ignored, until its last box.
  use_screen_gui();
  modal_active = true;
}

// A line of the box: the loaded language's entry when its file has one
// (with the first "%d" standing for count), else the English words (the
// same rule). Written into out, size bytes, in the GUI text format; the
// entry is never used as a format, so a stray "%" in it prints as it is.
const char* box_line(int more_entry, const char* english, int count, char* out, int size) {
  char english_gui[512];
  const char* text = lang_more_text[more_entry];
  if (text == nullptr) text = uconvert_ascii(english, english_gui);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", count);
  std::memset(out, 0, static_cast<size_t>(size));
  int used = 0;
  bool counted = false;
  auto append = [&](int c) {
    if (used + ucwidth(c) + uwidth_max(U_CURRENT) > size) return;
    used += usetc(out + used, c);
  };
  for (const char* p = text; ugetc(p) != 0;) {
    const int c = ugetxc(&p);
    if (!counted && c == '%' && ugetc(p) == 'd') {
      ugetxc(&p);
      for (const char* d = digits; *d != '\0'; ++d) append(*d);
      counted = true;
    } else {
      append(c);
    }
  }
  return out;
}

// The box after an open that left out count attractor lines, in the words
// of the loaded language where its file has them; the last line is the
// usual one of the file boxes.
void report_skipped_lines(int count) {
  const bool one = count == 1;
  char first[512];
  char second[512];
  char third[512];
  critical_box(
      box_line(LANG_MORE_SKIPPED_TITLE, "Not every attractor line of this project could be read.",
               count, first, sizeof first),
      box_line(one ? LANG_MORE_SKIPPED_ONE : LANG_MORE_SKIPPED_MANY,
               one ? "1 attractor line was left out." : "%d attractor lines were left out.", count,
               second, sizeof second),
      box_line(one ? LANG_MORE_SAVING_ONE : LANG_MORE_SAVING_MANY,
               one ? "Saving the project now would remove it from the file."
                   : "Saving the project now would remove them from the file.",
               count, third, sizeof third),
      lang_entry(LANG_ESC), KEY_ESC);
}

// The box for a project that could not be opened: the file box's usual
// first lines, then the file's name and what was wrong with it, in the
// words of the loaded language where its file has them. further (GUI text,
// may be null) is one line more before the last.
void report_open_failure(const std::string& file_name, const char* further) {
  std::string reason;
  switch (project_file_problem(file_name)) {
    case PROJECT_FILE_MISSING:
      reason = lang_more_entry(LANG_MORE_NO_SUCH_FILE, "There is no such file.");
      break;
    case PROJECT_FILE_IS_FOLDER:
      reason = lang_more_entry(LANG_MORE_IS_FOLDER, "This is a folder, not a project file.");
      break;
    case PROJECT_FILE_NOT_PERMITTED:
      reason = lang_more_entry(LANG_MORE_NOT_PERMITTED, "Reading this file is not permitted.");
      break;
    case PROJECT_FILE_NOT_PROJECT:
      reason = lang_more_entry(LANG_MORE_NOT_PROJECT, "This file is not a Talvoric project.");
      break;
    case PROJECT_FILE_UNREADABLE: break;
  }
  const std::string name = file_name_line(file_name);
  std::vector<const char*> lines = {lang_entry(LANG_FILE_ERROR), lang_entry(LANG_NOT_LOADED),
                                    name.c_str(),
                                    reason.empty() ? lang_entry(LANG_FILE_UNREADABLE) : reason.c_str()};
  if (further != nullptr) lines.push_back(further);
  lines.push_back(lang_entry(LANG_ESC));
  critical_box_lines(lines, KEY_ESC);
}

// Loads the project file file_name (a file-system name) as the open flow
// does once a file is chosen, with the same boxes: the document it held, or
// the empty document and the box when it cannot be read. The library's
// dialogs draw on the screen meanwhile. A project that opened goes to the
// top of Open recent.
void open_project_file(const std::string& file_name) {
  bool loaded = false;
  // Undo stops here: the document before belongs to another file.
  start_document([&](CA_LIST& d) {
    loaded = d.load(file_name.c_str(), no_exit_signal) == 0;
    // Whatever the file held before it failed is dropped, and the editor
    // shows the empty document rather than the picture of the last one.
    if (!loaded) d.clear();
  });
  if (!loaded) {
    show_opened_document();
    // A signal to end stopped the reading: the editor ends, with no box.
    if (exit_signal() != 0) return;
    report_open_failure(file_name, nullptr);
  } else {
    note_recent_project(file_name);
    show_opened_document();
    // Lines that did not parse are not in the document, so the next save
    // would drop them from the file: the user has to know.
    if (document.get_skipped_lines() > 0) report_skipped_lines(document.get_skipped_lines());
  }
}


}  // namespace

void reset_field_buffers() {
  clear_dialog_buffers();
  for (double& c : edit_coefficients) c = 0.0;
}

bool restore_project(const CA_LIST& copy, const std::string& project_file) {
  // Undo gives the path back with the document it replaced.
  follow_file_name_in(project_path, PATH_SIZE);
  const std::string path_before(project_path, static_cast<size_t>(ustrsize(project_path)));
  bool restored = false;
  edit_document(
      EDIT_RESTORE,
      [&](CA_LIST& d) {
        if (d.restore_state(copy.capture_state()) != 0) return false;
        set_selector_path(project_path, project_file);
        if (ugetc(project_path) == 0) set_selector_path(project_path, project_start_folder());
        main_dialog[MAIN_LIST].d1 = 0;
        main_dialog[MAIN_LIST].d2 = 0;
        create_canvas_bitmap();
        reset_field_buffers();
        set_image_size_fields(d.get_width(), d.get_height());
        render_preview();
        restored = true;
        return true;
      },
      &path_before);
  if (!restored) return false;
  if (copy.get_skipped_lines() > 0) {
    // As after an open: the render gave the screen back to the dialogs.
    use_screen_gui();
    modal_active = true;
    report_skipped_lines(copy.get_skipped_lines());
  }
  return true;
}

// ---------------------------------------------------------------------------
// [flows]

int flow_new() {
  commit_typed_value();
  if (document_unsaved()) {
    pending_action = ACTION_NEW;
    next_view = VIEW_SAVE_CHANGES;
    return D_CLOSE;
  }
  return start_new_document();
}

int start_new_document() {
  start_document([](CA_LIST& d) {
    d.clear();
    d.set_width(320);
    d.set_height(240);
  });
  create_canvas_bitmap();
  reset_field_buffers();
  set_selector_path(project_path, project_start_folder());
  set_image_size_fields(320, 240);
  if (active_dialog == main_dialog) {
    object_message(&main_dialog[MAIN_LIST], MSG_REFRESH_PANEL, 0);
    return D_REDRAW;
  }
  return D_O_K;
}

int flow_open() {
  commit_typed_value();
  if (document_unsaved()) {
    pending_action = ACTION_OPEN;
    next_view = VIEW_SAVE_CHANGES;
    return D_CLOSE;
  }
  return open_project();
}

int open_project() {
  hand_screen_to_library(true);
  if (file_select_ex(lang_entry(LANG_CHOOSE_PROJECT), project_path, file_ext[FILE_EXT_MIVO], PATH_SIZE, 0, 0)) {
    const std::string chosen = file_system_name(project_path);
    remember_folder(SELECTOR_PROJECT, chosen);
    open_project_file(chosen);
  }
  take_screen_back();
  if (active_dialog == main_dialog) broadcast_dialog_message(MSG_START, 0);
  return D_REDRAW;
}

int flow_save() {
  commit_typed_value();
  if (!is_project_name(project_path)) return flow_save_as();
  if (project_file_exists()) {
    hand_screen_to_library(false);
    if (!confirm_overwrite(project_path)) {
      take_screen_back();
      return D_O_K;
    }
  }
  // The file may have gone since it was opened or saved: then it is simply
  // written again.
  if (!save_project()) show_save_failure(LANG_FILE_UNREADABLE);
  take_screen_back();
  return D_O_K;
}

int flow_save_as() {
  commit_typed_value();
  hand_screen_to_library(false);
  // The selector edits the project path in place. The document takes the
  // new name only once it has been saved under it; cancelled, declined,
  // refused or failed, it keeps the name it had (and its recovery copy the
  // path the work really has).
  char previous[PATH_SIZE];
  std::memcpy(previous, project_path, PATH_SIZE);
  bool wrong_extension = false;
  bool failed = false;
  bool saved = false;
  if (file_select_ex(lang_entry(LANG_CHOOSE_PROJECT), project_path, file_ext[FILE_EXT_MIVO], PATH_SIZE, 0, 0)) {
    remember_folder(SELECTOR_PROJECT, file_system_name(project_path));
    if (!is_project_name(project_path)) {
      wrong_extension = true;
    } else if (!project_file_exists() || confirm_overwrite(project_path)) {
      saved = save_project();
      failed = !saved;
    }
  }
  if (!saved) std::memcpy(project_path, previous, PATH_SIZE);
  take_screen_back();
  if (wrong_extension) {
    show_save_failure(LANG_WRONG_EXTENSION);
  } else if (failed) {
    show_save_failure(LANG_FILE_UNREADABLE);
  }
  return D_O_K;
}

void open_project_at_start(const std::string& file_name) {
  // The project path names the file wherever the selector and later saves
  // run from; the file itself is read under the name given, so a name that
  // the path buffer cannot hold is still opened (and saving asks for one).
  // The folder is named as the system resolves it (".." after a link to a
  // folder leads where the link points), the file by the name it was given.
  std::error_code error;
  const std::filesystem::path given = std::filesystem::absolute(file_name, error);
  std::string full = file_name;
  if (!error) {
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(given.parent_path(), error);
    if (!error) full = (folder / given.filename()).string();
  }
  set_selector_path(project_path, full);
  if (ugetc(project_path) == 0) set_selector_path(project_path, project_start_folder());

  show_main_dialog_once();
  use_screen_gui();
  modal_active = true;
  open_project_file(file_name);
  take_screen_back();
}

int flow_open_recent() {
  // The menu names the item it runs; its place in the list is the project's.
  const std::vector<std::string>& recent = recent_projects();
  const int index = recent_menu_index(active_menu);
  if (index < 0 || static_cast<size_t>(index) >= recent.size()) return D_O_K;
  const std::string project = recent[static_cast<size_t>(index)];
  commit_typed_value();
  if (document_unsaved()) {
    pending_recent = project;
    pending_action = ACTION_OPEN_RECENT;
    next_view = VIEW_SAVE_CHANGES;
    return D_CLOSE;
  }
  return open_recent_project(project);
}

int open_pending_recent_project() {
  const std::string project = pending_recent;
  pending_recent.clear();
  return project.empty() ? D_O_K : open_recent_project(project);
}

int open_recent_project(const std::string& project) {
  hand_screen_to_library(true);
  if (project_file_problem(project) == PROJECT_FILE_MISSING) {
    // Gone since it was listed: the document stays, the list lets it go.
    forget_recent_project(project);
    update_recent_menu();
    const std::string removed =
        lang_more_entry(LANG_MORE_RECENT_REMOVED, "It is no longer listed under Open recent.");
    report_open_failure(project, removed.c_str());
  } else {
    // As when the selector gave this name: later saves go there.
    set_selector_path(project_path, project);
    if (ugetc(project_path) == 0) set_selector_path(project_path, project_start_folder());
    open_project_file(project);
  }
  take_screen_back();
  if (active_dialog == main_dialog) broadcast_dialog_message(MSG_START, 0);
  return D_REDRAW;
}
