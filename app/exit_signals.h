// Signals that ask the editor to end - SIGTERM (a logout, a shutdown, kill),
// SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPWR and SIGXCPU - are only
// recorded: the handler sets a flag and wakes a
// pipe, nothing more, and the editor's own threads end the process (the main
// loop cleanly, or the exit watch when the main thread sits in a library
// dialog). The library installs handlers of its own that shut it down from
// inside the signal, which can abort or deadlock; they are replaced.
#pragma once

// Remembers how the crash signals (SIGABRT, SIGFPE, SIGILL, SIGSEGV) are
// handled now - by the system, or a sanitizer - so that
// take_over_signals can put that back once the library has put in its own.
void remember_crash_handlers();

// Installs the recording handlers for the exit signals above, ignores
// SIGPIPE (a write to a display that went away then fails instead of killing
// the process unseen), and puts back the remembered crash handlers. Call it
// before the library starts, so that the library restores these handlers
// when it shuts down, and again right after.
void take_over_signals();

// The first exit signal received, or 0.
int exit_signal();

// True until an exit signal arrives: for long work, such as reading a huge
// project, that should give way to one (CA_LIST::load's keep_reading).
bool no_exit_signal();

// Read end of a pipe that becomes readable when an exit signal arrives; -1
// before take_over_signals.
int exit_signal_fd();

// The process exit code for an end asked by a signal: 128 + the signal, as a
// shell reports a process that a signal ended; 0 when none came.
int exit_signal_code();

// Forgets a recorded signal and empties the pipe; for tests.
void forget_exit_signal();
