#include "resources/lang_library.h"

#include <allegro.h>

#include <cstring>

#include "resources/lang.h"

void lang_set_library_texts() {
  // The library parses (and copies) the whole buffer as a configuration text
  // in the current format.
  char config[1024];
  std::memset(config, 0, sizeof config);
  char format[128];
  char empty[8];
  std::memset(empty, 0, sizeof empty);
  const char* ok = lang_text[LANG_OK] != nullptr ? lang_text[LANG_OK] : empty;
  const char* cancel = lang_text[LANG_CANCEL] != nullptr ? lang_text[LANG_CANCEL] : empty;
  uszprintf(config, sizeof config, uconvert_ascii("[language]\nOK=%s\nCancel=%s\n", format), ok,
            cancel);
  set_config_data(config, sizeof config);
}
