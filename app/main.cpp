// The editor's entry point: start-up, the editor itself, shutdown. The exit
// code is 0, the negative code of a failed start-up, 128 + the signal when
// SIGTERM, SIGHUP or SIGINT ended the editor, or EXIT_DISPLAY_LOST.
#include <allegro.h>

#include "app/app_init.h"
#include "app/exit_signals.h"
#include "app/main_loop.h"
#include "app/recovery.h"

int main() {
  // Before the library starts, so that it restores these handlers, not the
  // system's, when it shuts down; app_init takes them back from it.
  remember_crash_handlers();
  take_over_signals();
  start_exit_watch();
  const int code = app_init();
  if (code != 0) {
    app_shutdown();
    stop_exit_watch();
    return code;
  }
  prepare_editor();
  start_recovery();
  offer_recovery();
  run_main_loop();
  finish_recovery();
  app_shutdown();
  stop_exit_watch();
  return exit_signal_code();
}
END_OF_MAIN()
