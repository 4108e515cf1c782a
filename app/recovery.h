// The editor's side of recovery copies (document/recovery_keeper.h): the copy of
// this process fed from the main loop, the exit watch that writes it in the
// background and ends the process when a signal or a lost display asks, and
// the offer of copies that earlier editors left.
//
// Before start_recovery, and in programs that never call it, the functions
// that feed the copy do nothing.
#pragma once

#include <string>

// The exit code when the connection to the display breaks.
enum { EXIT_DISPLAY_LOST = 1 };

// Starts the thread that writes the copy when it is due and ends the
// process once an exit signal came and the main thread has not ended it
// within half a second (it may be waiting in a library dialog); the copy is
// written first. Call after take_over_signals, before the library starts.
void start_exit_watch();

// Stops and joins the thread; call last, after shutdown.
void stop_exit_watch();

// Makes the end of the connection to the X display end the editor at once:
// the copy is written, a message goes to stderr, and the process exits with
// EXIT_DISPLAY_LOST without touching the library, which would wait forever
// for the dead display. Call once the library has opened the display.
void watch_display_connection();

// Starts keeping this process's copy in folder (the one the environment
// names when empty).
void start_recovery(const std::string& folder = std::string());

// Stops keeping copies; the files stay as they are and the locks are let go
// of, as when the process ends. Only while no exit watch runs (tests).
void stop_recovery();

// Once per frame of the dialog runner and once per pass of the loop: follows
// the edit history's unsaved mark - while it is set, every new revision of
// the document and every new project path goes to the copy (within the
// schedule, written on the exit watch's thread), and the copy is dropped
// once the document counts as saved again (a save, a new document, an open,
// undoing back to the saved state). Nothing is done while neither changes.
// A restored document that undo took back keeps its copy: redo brings it
// back, and should the editor end or the document be replaced meanwhile,
// the copy stays for the next start. The first time a copy cannot be
// written, a box says so.
void follow_unsaved_mark();

// On the way out, before shutdown: when a signal ends the editor with
// unsaved changes, the copy is written now and stays for the next start,
// with a line on stderr naming it; so does the copy of a restored document
// that undo took back (it is reached only by redo). Otherwise the loop
// ended because the changes were saved or given up, and the copy is
// removed with its lock.
void finish_recovery();

// At start-up, once the mode is set and the editor prepared: lists the
// copies that earlier editors left, newest first, each with its time, its
// project's name and its number of attractors. Restore (Enter, or a double
// click) brings back the chosen one - document, project path and the unsaved
// mark, with the box of the open flow when lines had to be left out - and
// keeps the rest for the next start; Discard all removes them all (asking
// once more when there are several); Later (Esc) keeps them all. A copy that
// another editor took meanwhile, or that cannot be read, is said so in a
// box and the list comes back without it. A copy that a restore read only
// in part is kept, offered again at the next start. When the folder is not
// one to trust, a box and a line on stderr say so, and no copies are kept
// for the whole run.
void offer_recovery();

// The first line of the offer's list, by which tests know it.
extern const char recovery_offer_title[];

// The copy of this process; empty before start_recovery.
std::string recovery_copy_path();
