// A data file through the start-up check and, where the check passes, the
// library's own loader, whose result is unloaded again.
#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/allegro_setup.h"
#include "fuzz/fuzz_support.h"
#include "resources/data_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_allegro_without_display();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::temp_file("input.dat");
  fuzz::write_file(path, data, size);
  const std::string name = fuzz::gui_text(path);

  const DATA_FILE_CHECK check = check_data_file(name.c_str());
  if (check == DATA_FILE_OK) {
    DATAFILE* loaded = load_datafile(name.c_str());
    if (loaded == nullptr) fuzz::fail("the library refused a file that passed the check");
    unload_datafile(loaded);
  } else if (check != DATA_FILE_DAMAGED) {
    fuzz::fail("a plain file that exists was reported missing");
  }
  fuzz::clean_temp_dir();
  return 0;
}
