// A data file through the start-up check and, where the check passes, the
// library's own loader: the file must load and hold the pictures the editor
// draws, and is unloaded again.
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
    // The check promises the editor's layout: a bitmap at every index the
    // editor draws from.
    int count = 0;
    while (loaded[count].type != DAT_END) ++count;
    if (count < DATA_OBJECT_COUNT) fuzz::fail("a file that passed the check has too few objects");
    for (int i = 0; i < DATA_OBJECT_COUNT; ++i) {
      if (i == 18 || i == 29) continue;
      const BITMAP* picture = static_cast<const BITMAP*>(loaded[i].dat);
      if (loaded[i].type != DAT_BITMAP || picture == nullptr || picture->w <= 0 || picture->h <= 0) {
        fuzz::fail("a file that passed the check lacks a picture the editor draws");
      }
    }
    unload_datafile(loaded);
  } else if (check != DATA_FILE_DAMAGED) {
    fuzz::fail("a plain file that exists was reported missing");
  }
  fuzz::clean_temp_dir();
  return 0;
}
