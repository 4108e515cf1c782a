// Recovery copies in the running editor.
//
// Sections: [copy] [exit watch] [lost display] [offer]
//
// The main thread takes snapshots of the document (its state as the edit
// history holds it, and the project path) when either changed and hands
// them to the keeper; the exit watch thread turns them into project bytes
// and writes them when the schedule says so, so that a large document costs
// the main thread nothing while it waits unsaved. A signal is noticed by the main loop, which writes the
// copy and shuts down as usual; when the main thread sits in a library
// dialog instead, the watch writes the copy and ends the process itself. A
// lost display is noticed inside the X library, on whichever thread talks
// to it, and ends the process there.
#include "app/recovery.h"

#include <allegro.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "app/exit_signals.h"
#include "app/file_flows.h"
#include "app/main_loop.h"
#include "app/paths.h"
#include "document/ca_list.h"
#include "document/recovery_keeper.h"
#include "editor/dialogs.h"
#include "editor/dispatcher.h"
#include "editor/edit_history.h"
#include "editor/error_box.h"
#include "editor/gui_mode.h"
#include "editor/gui_state.h"
#include "editor/preview.h"
#include "resources/lang.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kProgram = "talvoric";

// ---------------------------------------------------------------------------
// [copy]

// The system's words for an errno value; safe on any thread, unlike strerror.
std::string reason_text(int error) { return std::generic_category().message(error); }

// Owned here for the rest of the process; other threads read the pointer.
std::unique_ptr<RECOVERY_KEEPER> keeper_storage;
std::atomic<RECOVERY_KEEPER*> keeper{nullptr};

// What the last snapshot was taken of: the edit history's revision and the
// project path as the buffer held it. Both are looked at every frame; the
// path can change without a new revision (a save under a new name that
// failed). Neither look turns the document into text: the keeper's writes
// do that, on the exit watch's thread.
unsigned long snapshot_revision = 0;
std::string snapshot_path;

std::string project_path_bytes() {
  return std::string(project_path, static_cast<size_t>(ustrsize(project_path)));
}

// Hands the document's state as the edit history has it now to the keeper
// (main thread only).
void take_snapshot(RECOVERY_KEEPER& k) {
  snapshot_revision = work_revision();
  snapshot_path = project_path_bytes();
  // A value typed into a field and not yet committed is in the copy as
  // committing would store it.
  k.update(work_state(), file_system_name(project_path));
}

// Before a preview render, which may keep the main thread for seconds: the
// change that asked for it is in the document but not yet in the edit
// history. A document that differs from the history's last state is such a
// change and is taken; one that does not is taken only while unsaved.
void snapshot_before_render() {
  RECOVERY_KEEPER* k = keeper.load();
  if (k == nullptr) return;
  const CA_LIST_STATE& recorded = edit_history().current();
  CA_LIST_STATE now = document.capture_state(&recorded);
  if (now.same_as(recorded)) {
    if (work_unsaved()) take_snapshot(*k);
    return;
  }
  k->update(std::move(now), file_system_name(project_path));
}

// Set while a restored document is reached only by redo: the copy keeps
// that document (see follow_unsaved_mark).
bool holding_restored_work = false;

// The words for what keeps a copy from being written.
std::string failure_text(const RECOVERY_KEEPER& k) {
  const RECOVERY_REFUSAL refusal = k.refusal();
  if (refusal != RECOVERY_REFUSAL::NONE) return refusal_text(refusal);
  return reason_text(k.last_error());
}

// One line on stderr per run about a folder that is not used.
std::atomic<bool> refusal_reported{false};

void report_refusal(const RECOVERY_KEEPER& k) {
  if (refusal_reported.exchange(true)) return;
  std::fprintf(stderr, "%s: unsaved work is not kept for recovery in %s: %s\n", kProgram,
               k.folder().c_str(), refusal_text(k.refusal()));
}

// Writes what the keeper holds and says where it is; nothing when it holds
// nothing.
void keep_copy_now(RECOVERY_KEEPER& k) {
  if (!k.holds_changes()) return;
  if (k.flush()) {
    std::fprintf(stderr, "%s: unsaved work was kept in %s\n", kProgram, k.copy_path().c_str());
  } else {
    std::fprintf(stderr, "%s: unsaved work could not be kept in %s: %s\n", kProgram,
                 k.copy_path().c_str(), failure_text(k).c_str());
  }
}

// ---------------------------------------------------------------------------
// [exit watch]

std::thread watch_thread;
std::atomic<bool> watch_stop{false};

// How long the main thread has to end the editor after a signal.
constexpr std::chrono::milliseconds kGrace{500};
constexpr int kTickMs = 100;

void end_after_signal() {
  RECOVERY_KEEPER* k = keeper.load();
  if (k != nullptr) k->flush();
  const Clock::time_point deadline = Clock::now() + kGrace;
  while (Clock::now() < deadline) {
    if (watch_stop) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The main thread waits in a dialog of the library: the copy from the last
  // snapshot is all that can be kept, and the library is left as it is.
  if (k != nullptr) keep_copy_now(*k);
  _exit(exit_signal_code());
}

void watch() {
  bool reported = false;
  while (!watch_stop) {
    pollfd wake = {exit_signal_fd(), POLLIN, 0};
    poll(&wake, wake.fd >= 0 ? 1 : 0, kTickMs);
    if (watch_stop) return;
    if (exit_signal() != 0) {
      end_after_signal();
      return;
    }
    RECOVERY_KEEPER* k = keeper.load();
    if (k == nullptr) continue;
    k->tick();
    // One line per run of failures: the editor goes on, but the user should
    // know that a crash now would lose the work. A folder that is not used
    // is said once for the whole run.
    const int error = k->last_error();
    if (k->refusal() != RECOVERY_REFUSAL::NONE) {
      report_refusal(*k);
    } else if (error != 0 && !reported) {
      std::fprintf(stderr, "%s: cannot write the recovery copy %s: %s\n", kProgram,
                   k->copy_path().c_str(), reason_text(error).c_str());
    }
    reported = error != 0;
  }
}

// ---------------------------------------------------------------------------
// [lost display]

int on_display_lost(Display*) {
  std::fprintf(stderr, "%s: the connection to the X display was lost\n", kProgram);
  if (RECOVERY_KEEPER* k = keeper.load()) keep_copy_now(*k);
  _exit(EXIT_DISPLAY_LOST);
}

// ---------------------------------------------------------------------------
// [offer]

// A text in the GUI format (with its terminator) from text in the given
// encoding.
std::string gui_text(const char* text, int encoding) {
  std::vector<char> buffer(4 * PATH_SIZE + 4, 0);
  do_uconvert(text, encoding, buffer.data(), U_CURRENT, static_cast<int>(buffer.size()));
  const size_t size = static_cast<size_t>(ustrsize(buffer.data()) + ucwidth(0));
  return std::string(buffer.data(), size);
}

std::string gui_ascii(const std::string& text) { return gui_text(text.c_str(), U_ASCII); }

// A GUI text without its terminator, for joining texts.
std::string unterminated(std::string text) {
  text.resize(static_cast<size_t>(ustrsize(text.c_str())));
  return text;
}

// Keeps the last characters of a long GUI text, after "...", so that a
// line stays narrower than the screen.
std::string shortened(const std::string& text, int most) {
  const int length = ustrlen(text.c_str());
  if (length <= most) return text;
  return unterminated(gui_ascii("...")) +
         text.substr(static_cast<size_t>(uoffset(text.c_str(), length - (most - 3))));
}

// What the offer calls a copy: its project's file name, or for a project
// never saved (whose path names only the folder its selector starts in) the
// document's name.
std::string name_of(const RECOVERY_LEFTOVER& leftover, const RECOVERY_SUMMARY& summary) {
  const std::string& path = leftover.project_path;
  const size_t slash = path.find_last_of('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = file.find_last_of('.');
  if (dot != std::string::npos && dot > 0 && strcasecmp(file.c_str() + dot, ".mivo") == 0)
    return gui_text(file.c_str(), get_filename_encoding());
  if (!summary.readable) return gui_ascii("an unreadable copy");
  const std::u16string name = u"a new project named \"" + summary.name + u"\"";
  return gui_text(reinterpret_cast<const char*>(name.c_str()), U_UNICODE);
}

// One row of the list: when, what, and how many attractors.
std::string row_of(const RECOVERY_LEFTOVER& leftover) {
  const RECOVERY_SUMMARY summary = summarise_leftover(leftover);
  char when[64] = "an unknown time";
  std::tm local;
  if (localtime_r(&leftover.written, &local) != nullptr)
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  const long n = summary.attractor_lines;
  const std::string count =
      summary.readable ? (n == 1 ? "1 attractor" : std::to_string(n) + " attractors") : "?";
  return unterminated(gui_ascii(std::string(when) + "  ")) +
         unterminated(shortened(name_of(leftover, summary), 48)) +
         gui_ascii("  (" + count + ")");
}

// The rows of the offer's list, for the list's callback.
std::vector<std::string> offer_rows;

char* offer_row(int index, int* list_size) {
  if (index < 0) {
    *list_size = static_cast<int>(offer_rows.size());
    return nullptr;
  }
  return &offer_rows[static_cast<size_t>(index)][0];
}

}  // namespace

const char recovery_offer_title[] = "Unsaved work of editors that have ended was kept:";

namespace {

enum { OFFER_BOX, OFFER_TITLE, OFFER_LIST, OFFER_RESTORE, OFFER_DISCARD, OFFER_LATER, OFFER_YIELD };

// What the user chose in the list.
enum class CHOICE { RESTORE, DISCARD_ALL, LATER };

// The list of copies, newest first, with Restore (Enter, or a double click
// on a row), Discard all and Later (Esc); selected is the row chosen.
CHOICE ask_which(const std::vector<RECOVERY_LEFTOVER>& leftovers, int& selected) {
  offer_rows.clear();
  for (const RECOVERY_LEFTOVER& leftover : leftovers) offer_rows.push_back(row_of(leftover));

  const std::string title = gui_ascii(recovery_offer_title);
  const std::string restore = gui_ascii("&Restore");
  const std::string discard = gui_ascii("&Discard all");
  const std::string later = gui_ascii("&Later");
  const int th = text_height(font);
  const int space = text_length(font, gui_ascii(" ").c_str());
  int widest = text_length(font, title.c_str());
  for (const std::string& row : offer_rows) widest = MAX(widest, text_length(font, row.c_str()));
  BITMAP* const target = gui_get_screen();
  const int screen_w = target != nullptr ? target->w : SCREEN_W;
  const int screen_h = target != nullptr ? target->h : SCREEN_H;
  // Room for the list's frame and scroll bar.
  const int w = MIN(widest + 4 * space + 16, MAX(screen_w - 2 * th, 200));
  const int rows = MIN(static_cast<int>(offer_rows.size()), 8);
  const int list_h = rows * th + 4;
  const int h = th * 9 + list_h;
  const int button_w = (w - 8 * space) / 3;
  const int buttons_y = th * 4 + list_h;

  DIALOG dialog[] = {
      {d_shadow_box_proc, 0, 0, w, h, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
      {d_text_proc, 2 * space, th, w - 4 * space, th, 0, 0, 0, 0, 0, 0,
       const_cast<char*>(title.c_str()), nullptr, nullptr},
      {d_list_proc, 2 * space, th * 3, w - 4 * space, list_h, 0, 0, 0, D_EXIT, selected, 0,
       reinterpret_cast<void*>(offer_row), nullptr, nullptr},
      {d_button_proc, 2 * space, buttons_y, button_w, th * 2, 0, 0, 'r', D_EXIT, 0, 0,
       const_cast<char*>(restore.c_str()), nullptr, nullptr},
      {d_button_proc, 4 * space + button_w, buttons_y, button_w, th * 2, 0, 0, 'd', D_EXIT, 0, 0,
       const_cast<char*>(discard.c_str()), nullptr, nullptr},
      {d_button_proc, 6 * space + 2 * button_w, buttons_y, button_w, th * 2, 0, 0, 'l', D_EXIT, 0,
       0, const_cast<char*>(later.c_str()), nullptr, nullptr},
      {d_yield_proc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
  };
  set_dialog_color(dialog, gui_fg_color, gui_bg_color);
  position_dialog(dialog, MAX((screen_w - w) / 2, 0), MAX((screen_h - h) / 2, 0));

  clear_keybuf();
  // The focus starts on the list, whose first row is the newest copy:
  // Enter restores it, wherever the pointer rests.
  const int answer = popup_dialog(dialog, OFFER_LIST);
  selected = MID(0, dialog[OFFER_LIST].d1, static_cast<int>(offer_rows.size()) - 1);
  offer_rows.clear();
  if (answer == OFFER_LIST || answer == OFFER_RESTORE) return CHOICE::RESTORE;
  if (answer == OFFER_DISCARD) return CHOICE::DISCARD_ALL;
  return CHOICE::LATER;
}

// Discarding several copies at once is asked about once more.
bool confirm_discard_all(size_t count) {
  if (count < 2) return true;
  const std::string first = gui_ascii("Discard all " + std::to_string(count) + " copies?");
  const std::string second = gui_ascii("The unsaved work in them is then gone for good.");
  const std::string yes = gui_ascii("&Discard all");
  const std::string no = gui_ascii("&Cancel");
  return alert(first.c_str(), second.c_str(), nullptr, yes.c_str(), no.c_str(), 'd', 'c') == 1;
}

// A box about one leftover: what happened, its name, what now.
void report_about(const char* what, const RECOVERY_LEFTOVER& leftover, const char* now) {
  const std::string first = gui_ascii(what);
  const std::string second = shortened(gui_text(leftover.copy_path.c_str(), get_filename_encoding()), 90);
  const std::string third = gui_ascii(now);
  critical_box(first.c_str(), second.c_str(), third.c_str(), lang_entry(LANG_ESC), KEY_ESC);
}

// Leftovers kept after a restore that left lines out: their locks stay
// held while this editor runs, so that no other editor offers them, and
// they are offered again at the next start.
std::vector<RECOVERY_LEFTOVER> kept_leftovers;

// Once a run: a copy that cannot be written is the user's to know about,
// since a crash would then lose the work.
bool copy_failure_shown = false;

void show_copy_failure(const RECOVERY_KEEPER& k) {
  const std::string first = gui_ascii("Unsaved work cannot be kept for recovery in");
  const std::string second = shortened(gui_text(k.folder().c_str(), get_filename_encoding()), 90);
  const std::string third = gui_ascii(failure_text(k));
  const bool was_modal = modal_active;
  modal_active = true;
  critical_box(first.c_str(), second.c_str(), third.c_str(), lang_entry(LANG_ESC), KEY_ESC);
  modal_active = was_modal;
}

// Restores the chosen leftover. GONE and FAILED are said in a box; OK
// means the document is the copy's now.
RECOVERY_READ restore_leftover(RECOVERY_KEEPER& k, const RECOVERY_LEFTOVER& leftover) {
  CA_LIST copy;
  RECOVERY_READ read = load_leftover(leftover, copy, no_exit_signal);
  // The reading gave way to a signal to end: the copy stays as it is.
  if (read != RECOVERY_READ::OK && exit_signal() != 0) return read;
  if (read == RECOVERY_READ::OK && !restore_project(copy, leftover.project_path))
    read = RECOVERY_READ::FAILED;
  use_screen_gui();
  if (read == RECOVERY_READ::GONE) {
    std::fprintf(stderr, "%s: the recovery copy %s was taken by another editor\n", kProgram,
                 leftover.copy_path.c_str());
    report_about("Another editor has taken this recovery copy meanwhile:", leftover,
                 "The work is in that editor now.");
  } else if (read == RECOVERY_READ::FAILED) {
    std::fprintf(stderr, "%s: the recovery copy %s could not be read; it stays where it is\n",
                 kProgram, leftover.copy_path.c_str());
    report_about("The recovery copy could not be read:", leftover, "It stays where it is.");
  } else {
    // The work is in this editor's own copy before the old one goes - unless
    // the old one holds lines this version could not read: a newer version
    // may, so it stays, offered again at the next start.
    take_snapshot(k);
    if (k.flush() && copy.get_skipped_lines() == 0) {
      remove_leftover(leftover);
    } else {
      kept_leftovers.push_back(leftover);
    }
  }
  return read;
}

}  // namespace

void start_exit_watch() {
  if (watch_thread.joinable()) return;
  watch_stop = false;
  watch_thread = std::thread(watch);
}

void stop_exit_watch() {
  watch_stop = true;
  if (watch_thread.joinable()) watch_thread.join();
}

void watch_display_connection() { XSetIOErrorHandler(on_display_lost); }

void start_recovery(const std::string& folder) {
  copy_failure_shown = false;
  refusal_reported = false;
  holding_restored_work = false;
  snapshot_revision = 0;
  snapshot_path.clear();
  keeper_storage = std::make_unique<RECOVERY_KEEPER>(folder.empty() ? recovery_folder() : folder);
  keeper.store(keeper_storage.get());
  before_preview_render = snapshot_before_render;
}

void stop_recovery() {
  before_preview_render = nullptr;
  kept_leftovers.clear();
  keeper.store(nullptr);
  keeper_storage.reset();
}

void follow_unsaved_mark() {
  RECOVERY_KEEPER* k = keeper.load();
  if (k == nullptr) return;
  if (!copy_failure_shown && k->last_error() != 0) {
    copy_failure_shown = true;
    if (k->refusal() != RECOVERY_REFUSAL::NONE) report_refusal(*k);
    show_copy_failure(*k);
  }
  // A restored document that undo took back is reached only by redo: the
  // copy keeps it, as the last of it was written, rather than going with the
  // unsaved mark. Once the restore is neither to be redone nor in effect
  // (a new document, an open, or a new change after the undo), that copy
  // stays for the next start and later copies are new ones.
  if (replacement_undone()) {
    holding_restored_work = holding_restored_work || k->holds_changes();
    if (!work_unsaved()) return;
  } else if (holding_restored_work) {
    holding_restored_work = false;
    if (!replacement_done()) k->leave_for_next_start();
  }
  if (!work_unsaved()) {
    if (k->holds_changes()) k->clear();
    return;
  }
  if (!k->holds_changes() || work_revision() != snapshot_revision ||
      project_path_bytes() != snapshot_path)
    take_snapshot(*k);
}

void finish_recovery() {
  RECOVERY_KEEPER* k = keeper.load();
  if (k == nullptr) return;
  // The loop itself ends only once unsaved changes were saved or given up,
  // but a restore that undo took back was never given up.
  if (exit_signal() != 0 && work_unsaved()) {
    take_snapshot(*k);
    keep_copy_now(*k);
  } else if (holding_restored_work && replacement_undone()) {
    keep_copy_now(*k);
  } else {
    k->finish();
  }
}

void offer_recovery() {
  RECOVERY_KEEPER* k = keeper.load();
  if (k == nullptr) return;
  RECOVERY_REFUSAL refusal = RECOVERY_REFUSAL::NONE;
  std::vector<RECOVERY_LEFTOVER> leftovers = find_leftovers(k->folder(), &refusal);
  if (refusal != RECOVERY_REFUSAL::NONE) {
    // Nothing is read from that folder nor written there: the editor works
    // on without copies, and says so once.
    k->refuse(refusal);
    report_refusal(*k);
    copy_failure_shown = true;
    show_main_dialog_once();
    use_screen_gui();
    show_copy_failure(*k);
    use_buffer_gui();
    return;
  }
  if (leftovers.empty()) return;

  show_main_dialog_once();
  modal_active = true;
  int selected = 0;
  while (!leftovers.empty()) {
    use_screen_gui();
    const CHOICE choice = ask_which(leftovers, selected);
    if (choice == CHOICE::LATER) break;
    if (choice == CHOICE::DISCARD_ALL) {
      if (!confirm_discard_all(leftovers.size())) continue;
      for (const RECOVERY_LEFTOVER& leftover : leftovers) remove_leftover(leftover);
      break;
    }
    const RECOVERY_LEFTOVER chosen = leftovers[static_cast<size_t>(selected)];
    const RECOVERY_READ read = restore_leftover(*k, chosen);
    // One restore a start; the rest stay for the next. A reading that gave
    // way to a signal to end asks nothing more.
    if (read == RECOVERY_READ::OK || exit_signal() != 0) break;
    // A copy that is gone or cannot be read is not offered again now.
    leftovers.erase(leftovers.begin() + selected);
    selected = 0;
    show_main_dialog_once();
  }
  modal_active = false;
  use_buffer_gui();
}

std::string recovery_copy_path() {
  RECOVERY_KEEPER* k = keeper.load();
  return k != nullptr ? k->copy_path() : std::string();
}
