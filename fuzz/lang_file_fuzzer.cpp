// A language file through lang_load into a table of its own, which is freed
// again; a loaded table holds every entry, a failed one none.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/allegro_setup.h"
#include "fuzz/fuzz_support.h"
#include "resources/lang.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_allegro_without_display();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::temp_file("input.sarnix_lang");
  fuzz::write_file(path, data, size);

  char* table[LANG_ENTRY_COUNT];
  lang_clear(table);
  const int result = lang_load(path.c_str(), table);
  if (result != 0 && result != -1 && result != -2 && result != -3 && result != -4) {
    fuzz::fail("lang_load gave an unknown code");
  }
  for (char* entry : table) {
    if ((entry != nullptr) != (result == 0)) fuzz::fail("the table does not match the result");
  }
  lang_free(table);
  fuzz::clean_temp_dir();
  return 0;
}
