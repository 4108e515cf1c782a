// A language file through lang_load, twice: into a table of its own, as the
// options menu loads one, and with the table of the entries that newer
// files add after the 86, as start-up loads it. A loaded table holds every
// entry, a failed one none; both loads agree on the result and the 86
// entries, and further entries come only with a loaded file. The tables are
// freed again.
#include <allegro.h>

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

  char* again[LANG_ENTRY_COUNT];
  char* more[LANG_MORE_COUNT];
  lang_clear(again);
  lang_clear_more(more);
  const int with_more = lang_load(path.c_str(), again, more);
  if (with_more != result) fuzz::fail("the further entries changed the result");
  for (int i = 0; i < LANG_ENTRY_COUNT; ++i) {
    if ((again[i] == nullptr) != (table[i] == nullptr) ||
        (again[i] != nullptr && ustrcmp(again[i], table[i]) != 0)) {
      fuzz::fail("the further entries changed one of the 86");
    }
  }
  for (char* entry : more) {
    if (entry == nullptr) continue;
    if (result != 0) fuzz::fail("a further entry from a file that did not load");
    // Readable to its end, as the boxes that show it read it.
    for (const char* p = entry; ugetc(p) != 0; p += uwidth(p)) {
    }
  }
  lang_free(table);
  lang_free(again);
  lang_free_more(more);
  fuzz::clean_temp_dir();
  return 0;
}
