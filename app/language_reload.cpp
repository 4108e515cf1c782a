// Loading another language file from the options menu while the editor
// runs. The new file is read into a table of its own first, so that a file
// that cannot be used leaves the current language fully in effect.
#include <allegro.h>

#include "app/app_init.h"
#include "app/file_flows.h"
#include "app/menu_actions.h"
#include "app/menus.h"
#include "app/paths.h"
#include "app/settings.h"
#include "editor/dialogs.h"
#include "editor/dispatcher.h"
#include "editor/edit_history.h"
#include "editor/gui_mode.h"
#include "editor/gui_state.h"
#include "resources/data_file.h"
#include "resources/lang.h"
#include "resources/lang_library.h"

namespace {

// Asks for a file and loads it. True when the new language is in effect.
bool choose_and_load() {
  if (file_select_ex(lang_entry(LANG_LOAD_LANGUAGE), language_path, file_ext[FILE_EXT_LANG], PATH_SIZE, 0, 0) == 0)
    return false;

  // In the file system's own encoding, as project paths: a file picked from
  // the selector's list must load whatever letters its name holds.
  const std::string chosen = file_system_name(language_path);
  remember_folder(SELECTOR_LANGUAGE, chosen);
  char* table[LANG_ENTRY_COUNT];
  char* more[LANG_MORE_COUNT];
  lang_clear(table);
  lang_clear_more(more);
  const int code = lang_load(chosen.c_str(), table, more);
  if (code != 0) {
    // lang_load left the local tables empty; lang_text was never touched.
    language_error_box(code);
    return false;
  }

  lang_free(lang_text);
  lang_free_more(lang_more_text);
  for (int i = 0; i < LANG_ENTRY_COUNT; ++i) lang_text[i] = table[i];
  for (int i = 0; i < LANG_MORE_COUNT; ++i) lang_more_text[i] = more[i];
  lang_distribute();
  lang_set_library_texts();
  // The next start begins with it.
  remember_language(chosen);
  return true;
}

}  // namespace

int on_load_language() {
  // The new words start every control again, and the fields then show the
  // stored values: a typed value goes in first.
  commit_typed_value();
  // The selector draws on the screen: close any open menu and leave the
  // dialog's last picture there under it.
  screen_drawn_elsewhere();
  acquire_screen();
  broadcast_dialog_message(MSG_END, 0);
  blit(gui_buffer, screen, scroll_x, scroll_y, 0, 0, mode_w, mode_h);
  release_screen();
  use_screen_gui();
  modal_active = true;

  const bool loaded = choose_and_load();

  modal_active = false;
  use_buffer_gui();
  if (!loaded) return D_O_K;
  // Every control that sizes itself to its words measures the new ones.
  broadcast_dialog_message(MSG_START, 0);
  return D_REDRAW;
}
