// A whole project file: load, save, load, save. The first save may put the
// document in its written form; from then on a save writes exactly the file
// it loaded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/ca_list.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = fuzz::temp_file("input.mivo");
  const std::string first_save = fuzz::temp_file("first.mivo");
  const std::string second_save = fuzz::temp_file("second.mivo");
  const std::string third_save = fuzz::temp_file("third.mivo");
  fuzz::write_file(input, data, size);

  CA_LIST document;
  if (document.load(input.c_str()) == 0) {
    if (document.save(first_save.c_str()) != 0) fuzz::fail("a loaded document cannot be saved");
    CA_LIST again;
    if (again.load(first_save.c_str()) != 0) fuzz::fail("a saved file does not load");
    if (again.get_skipped_lines() != 0) fuzz::fail("a saved attractor line was left out");
    if (again.save(second_save.c_str()) != 0) fuzz::fail("a reloaded document cannot be saved");
    CA_LIST third;
    if (third.load(second_save.c_str()) != 0) fuzz::fail("a second save does not load");
    if (third.save(third_save.c_str()) != 0) fuzz::fail("a third save failed");
    if (fuzz::read_file(second_save) != fuzz::read_file(third_save)) {
      fuzz::fail("saving a loaded save changed the file");
    }
  }
  fuzz::clean_temp_dir();
  return 0;
}
