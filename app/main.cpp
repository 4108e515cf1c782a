// The editor's entry point: start-up, the editor itself, shutdown. The exit
// code is 0, or the negative code of a failed start-up.
#include <allegro.h>

#include "app/app_init.h"
#include "app/main_loop.h"

int main() {
  const int code = app_init();
  if (code != 0) {
    app_shutdown();
    return code;
  }
  prepare_editor();
  run_main_loop();
  app_shutdown();
  return 0;
}
END_OF_MAIN()
