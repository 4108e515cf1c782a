// The editor's entry point: the command line, start-up, the editor itself,
// shutdown. The exit code is 0, 2 for wrong arguments, the negative code of
// a failed start-up, 128 + the signal when an exit signal (SIGTERM, SIGHUP,
// SIGINT and the others of app/exit_signals.h) ended the editor, or
// EXIT_DISPLAY_LOST.
#include <allegro.h>

#include "app/app_init.h"
#include "app/command_line.h"
#include "app/exit_signals.h"
#include "app/file_flows.h"
#include "app/main_loop.h"
#include "app/recovery.h"
#include "app/settings.h"
#include "editor/dialogs.h"

int main(int argc, char** argv) {
  // The help, the version and wrong arguments are answered before any
  // display is opened.
  const COMMAND_LINE command = parse_command_line(argc, argv);
  if (command.action != COMMAND_LINE::RUN) return answer_command_line(command);

  // Before the library starts, so that it restores these handlers, not the
  // system's, when it shuts down; app_init takes them back from it.
  remember_crash_handlers();
  take_over_signals();
  start_exit_watch();
  // Start-up loads the language the settings remember.
  load_settings();
  const int code = app_init();
  if (code != 0) {
    app_shutdown();
    stop_exit_watch();
    return code;
  }
  bool remembered_render = true;
  if (remembered_auto_render(remembered_render)) auto_render = remembered_render;
  prepare_editor();
  start_recovery();
  if (!command.project.empty()) open_project_at_start(command.project);
  report_settings_problem();
  // After the named project: restoring a copy replaces a document that is
  // on disk anyway, and undo goes back to it.
  offer_recovery();
  run_main_loop();
  finish_recovery();
  app_shutdown();
  stop_exit_watch();
  return exit_signal_code();
}
END_OF_MAIN()
