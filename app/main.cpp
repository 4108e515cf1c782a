// The editor's entry point: the command line, start-up, the editor itself,
// shutdown. The exit code is 0, 2 for wrong arguments, or the negative code
// of a failed start-up.
#include <allegro.h>

#include "app/app_init.h"
#include "app/command_line.h"
#include "app/file_flows.h"
#include "app/main_loop.h"

int main(int argc, char** argv) {
  // The help, the version and wrong arguments are answered before any
  // display is opened.
  const COMMAND_LINE command = parse_command_line(argc, argv);
  if (command.action != COMMAND_LINE::RUN) return answer_command_line(command);

  const int code = app_init();
  if (code != 0) {
    app_shutdown();
    return code;
  }
  prepare_editor();
  if (!command.project.empty()) open_project_at_start(command.project);
  run_main_loop();
  app_shutdown();
  return 0;
}
END_OF_MAIN()
