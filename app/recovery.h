// The editor's side of recovery copies (document/recovery.h): the copy of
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

// Stops keeping copies; the files stay as they are. Only while no exit
// watch runs (tests).
void stop_recovery();

// Once per frame of the dialog runner and once per pass of the loop: follows
// the edit history's unsaved mark - while it is set, every new revision of
// the document goes to the copy (within the schedule), and the copy is
// dropped once the document counts as saved again (a save, a new document,
// an open, undoing back to the saved state). The first time a copy cannot
// be written, a box says so.
void follow_unsaved_mark();

// On the way out, before shutdown: when a signal ends the editor with
// unsaved changes, the copy is written now and stays for the next start,
// with a line on stderr naming it. Otherwise the loop ended because the
// changes were saved or given up, and the copy is removed.
void finish_recovery();

// At start-up, once the mode is set and the editor prepared: asks about each
// copy that an earlier editor left, newest first. The first answer (Enter)
// restores it - document, project path and the unsaved mark - and asks no
// more; the second removes it and goes on to the next; Esc leaves it and
// the rest for the next start.
void offer_recovery();

// The copy of this process; empty before start_recovery.
std::string recovery_copy_path();
