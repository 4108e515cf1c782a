// A data file through the editor's start-up loader: the structure check,
// then - where it passes - the library's own loader, the layout the editor
// draws from, and the about texts taken from the pictures' properties. A
// file the check passes must load and hold the pictures the editor draws,
// every pixel of them readable, and the about texts must end within their
// buffers; the file is unloaded again.
//
// Built twice: with the sanitizers, and plain for valgrind (fuzz/run.sh),
// which sees reads of memory that was never written - the library's loader
// is not instrumented, and the sanitizers fill new memory.
#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/allegro_setup.h"
#include "fuzz/fuzz_support.h"
#include "resources/data_file.h"

#if defined(TALVORIC_FUZZ_UNDER_VALGRIND)
#include <valgrind/valgrind.h>
#endif

namespace {

// True when the GUI-format text in buffer ends within it.
bool ends_within(const char* buffer, int size) {
  const int width = uwidth_max(U_CURRENT);
  for (int at = 0; at + width <= size; at += width) {
    bool zero = true;
    for (int i = 0; i < width; ++i) zero = zero && buffer[at + i] == 0;
    if (zero) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_allegro_without_display();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::temp_file("input.dat");
  fuzz::write_file(path, data, size);
  const std::string name = fuzz::gui_text(path);

  const DATA_FILE_CHECK check = check_data_file(name.c_str());
  if (check != DATA_FILE_OK && check != DATA_FILE_DAMAGED) {
    fuzz::fail("a plain file that exists was reported missing");
  }
  const int loaded = load_data_file(path.c_str());
  if ((loaded == DATA_LOAD_OK) != (check == DATA_FILE_OK)) {
    fuzz::fail(check == DATA_FILE_OK ? "the library refused a file that passed the check"
                                     : "a file the check refused was loaded");
  }
  if (loaded == DATA_LOAD_OK) {
    // The check promises the editor's layout: a bitmap at every index the
    // editor draws from, with every pixel there.
    int count = 0;
    while (data_file[count].type != DAT_END) ++count;
    if (count < DATA_OBJECT_COUNT) fuzz::fail("a file that passed the check has too few objects");
    unsigned long sum = 0;
    for (int i = 0; i < DATA_OBJECT_COUNT; ++i) {
      if (i == 18 || i == 29) continue;
      BITMAP* picture = static_cast<BITMAP*>(data_file[i].dat);
      if (data_file[i].type != DAT_BITMAP || picture == nullptr || picture->w <= 0 ||
          picture->h <= 0) {
        fuzz::fail("a file that passed the check lacks a picture the editor draws");
      }
      for (int y = 0; y < picture->h; ++y) {
        for (int x = 0; x < picture->w; ++x) {
          sum += static_cast<unsigned long>(getpixel(picture, x, y));
        }
      }
    }
    // Branching on the pixels makes valgrind look at every one of them.
    if (sum == 1) fuzz::keep_going();
    for (const char* text :
         {about_author, about_contact, about_home_1, about_home_2, about_title}) {
      if (!ends_within(text, ABOUT_TEXT_SIZE)) fuzz::fail("an about text runs past its buffer");
      // Every character readable, as the about dialog reads them.
      for (const char* p = text; ugetc(p) != 0; p += uwidth(p)) {
      }
    }
    unload_data_file();
  }
#if defined(TALVORIC_FUZZ_UNDER_VALGRIND)
  // An error valgrind saw in this input ends the run here, so that the
  // fuzzer keeps the input.
  if (VALGRIND_COUNT_ERRORS > 0) fuzz::fail("valgrind saw an error");
#endif
  fuzz::clean_temp_dir();
  return 0;
}
