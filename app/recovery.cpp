// Recovery copies in the running editor.
//
// Sections: [copy] [exit watch] [lost display] [offer]
//
// The main thread takes snapshots of the document (project bytes and path)
// and hands them to the keeper; the exit watch thread writes them when the
// schedule says so. A signal is noticed by the main loop, which writes the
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
#include "document/recovery.h"
#include "editor/edit_history.h"
#include "editor/error_box.h"
#include "editor/gui_mode.h"
#include "editor/gui_state.h"
#include "editor/preview.h"
#include "resources/dialogs.h"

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

// The edit history's revision the last snapshot was taken at. The project
// path can change without a new revision (a save under a new name that
// failed), so the document is also looked at every second.
unsigned long snapshot_revision = 0;
constexpr std::chrono::milliseconds kLookInterval{1000};
Clock::time_point last_look{};

// Hands the document as it is now to the keeper (main thread only).
void take_snapshot(RECOVERY_KEEPER& k) {
  last_look = Clock::now();
  snapshot_revision = work_revision();
  std::string bytes;
  // A document that cannot be saved (a surrogate half in a text) cannot be
  // kept either; the last snapshot stays. A value typed into a field and
  // not yet committed is in the copy as committing would store it.
  if (work_project_text(bytes) != 0) return;
  k.update(bytes, file_system_name(project_path));
}

// Before a preview render, which may keep the main thread for seconds: the
// change that asked for it is in the document but not yet in the edit
// history. A document that differs from the history's last state is such a
// change and is taken; one that does not is taken only while unsaved.
void snapshot_before_render() {
  RECOVERY_KEEPER* k = keeper.load();
  if (k == nullptr) return;
  const CA_LIST_STATE& recorded = edit_history().current();
  if (document.capture_state(&recorded).same_as(recorded) && !work_unsaved()) return;
  take_snapshot(*k);
}

// Writes what the keeper holds and says where it is; nothing when it holds
// nothing.
void keep_copy_now(RECOVERY_KEEPER& k) {
  if (!k.holds_changes()) return;
  if (k.flush()) {
    std::fprintf(stderr, "%s: unsaved work was kept in %s\n", kProgram, k.copy_path().c_str());
  } else {
    std::fprintf(stderr, "%s: unsaved work could not be kept in %s: %s\n", kProgram,
                 k.copy_path().c_str(), reason_text(k.last_error()).c_str());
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
    // know that a crash now would lose the work.
    const int error = k->last_error();
    if (error != 0 && !reported) {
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

// Keeps the last characters of a long GUI text, after "...", so that the
// question stays narrower than the screen.
std::string shortened(const std::string& text, int most) {
  const int length = ustrlen(text.c_str());
  if (length <= most) return text;
  std::string out = gui_ascii("...");
  out.resize(static_cast<size_t>(ustrsize(out.c_str())));
  return out + text.substr(static_cast<size_t>(uoffset(text.c_str(), length - (most - 3))));
}

// What the question calls a copy: its project's file name, or for a project
// never saved (whose path names only the folder its selector starts in) the
// document's name.
std::string name_of(const RECOVERY_LEFTOVER& leftover) {
  const std::string& path = leftover.project_path;
  const size_t slash = path.find_last_of('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = file.find_last_of('.');
  if (dot != std::string::npos && dot > 0 && strcasecmp(file.c_str() + dot, ".mivo") == 0)
    return gui_text(file.c_str(), get_filename_encoding());
  CA_LIST copy;
  if (copy.load(leftover.copy_path.c_str(), no_exit_signal) != 0) {
    return gui_ascii("an unreadable copy");
  }
  const std::u16string name = u"a new project named \"" + copy.get_name() + u"\"";
  return gui_text(reinterpret_cast<const char*>(name.c_str()), U_UNICODE);
}

// 1 restore, 2 discard, anything else: leave it.
int ask_about(const RECOVERY_LEFTOVER& leftover) {
  char when[64] = "an unknown time";
  std::tm local;
  if (localtime_r(&leftover.written, &local) != nullptr)
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  const std::string first = gui_ascii(std::string("Unsaved work of ") + when + " was kept:");
  const std::string second = shortened(name_of(leftover), 60);
  const std::string third = gui_ascii("Restore it?");
  const std::string restore = gui_ascii("&Restore");
  const std::string discard = gui_ascii("&Discard");
  return alert3(first.c_str(), second.c_str(), third.c_str(), restore.c_str(), discard.c_str(),
                nullptr, 'r', 'd', 0);
}

void report_unreadable(const RECOVERY_LEFTOVER& leftover) {
  const std::string first = gui_ascii("The recovery copy could not be read:");
  const std::string second = shortened(gui_text(leftover.copy_path.c_str(), get_filename_encoding()), 90);
  const std::string third = gui_ascii("It stays where it is.");
  critical_box(first.c_str(), second.c_str(), third.c_str(), lang_entry(75), KEY_ESC);
}

// Once a run: a copy that cannot be written is the user's to know about,
// since a crash would then lose the work.
bool copy_failure_shown = false;

void show_copy_failure(const RECOVERY_KEEPER& k) {
  const std::string first = gui_ascii("Unsaved work cannot be kept for recovery in");
  const std::string second = shortened(gui_text(k.folder().c_str(), get_filename_encoding()), 90);
  const std::string third = gui_ascii(reason_text(k.last_error()).c_str());
  modal_active = true;
  critical_box(first.c_str(), second.c_str(), third.c_str(), lang_entry(75), KEY_ESC);
  modal_active = false;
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
  keeper_storage = std::make_unique<RECOVERY_KEEPER>(folder.empty() ? recovery_folder() : folder);
  keeper.store(keeper_storage.get());
  before_preview_render = snapshot_before_render;
}

void stop_recovery() {
  before_preview_render = nullptr;
  keeper.store(nullptr);
  keeper_storage.reset();
}

void follow_unsaved_mark() {
  RECOVERY_KEEPER* k = keeper.load();
  if (k == nullptr) return;
  if (!copy_failure_shown && k->last_error() != 0) {
    copy_failure_shown = true;
    show_copy_failure(*k);
  }
  if (!work_unsaved()) {
    if (k->holds_changes()) k->clear();
    return;
  }
  if (!k->holds_changes() || work_revision() != snapshot_revision ||
      Clock::now() - last_look >= kLookInterval)
    take_snapshot(*k);
}

void finish_recovery() {
  RECOVERY_KEEPER* k = keeper.load();
  if (k == nullptr) return;
  // The loop itself ends only once unsaved changes were saved or given up.
  if (exit_signal() != 0 && work_unsaved()) {
    take_snapshot(*k);
    keep_copy_now(*k);
  } else {
    k->clear();
  }
}

void offer_recovery() {
  RECOVERY_KEEPER* k = keeper.load();
  if (k == nullptr) return;
  const std::vector<RECOVERY_LEFTOVER> leftovers = find_leftovers(k->folder());
  if (leftovers.empty()) return;

  show_main_dialog_once();
  // The question starts with the focus on its first button, and the focus
  // never follows the pointer: Enter restores, whatever the pointer rests on.
  for (const RECOVERY_LEFTOVER& leftover : leftovers) {
    use_screen_gui();
    modal_active = true;
    const int answer = ask_about(leftover);
    if (answer == 1) {
      if (restore_project(leftover.copy_path.c_str(), leftover.project_path)) {
        // The work is in this editor's own copy before the old one goes.
        take_snapshot(*k);
        if (k->flush()) remove_leftover(leftover);
        break;
      }
      if (exit_signal() != 0) break;  // the reading gave way to a signal to end
      use_screen_gui();
      report_unreadable(leftover);
      show_main_dialog_once();
    } else if (answer == 2) {
      remove_leftover(leftover);
    } else {
      break;
    }
  }
  modal_active = false;
  use_buffer_gui();
}

std::string recovery_copy_path() {
  RECOVERY_KEEPER* k = keeper.load();
  return k != nullptr ? k->copy_path() : std::string();
}
