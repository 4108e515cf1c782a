// One attractor line: it enters a document through add_line, and the line
// the document writes for it must enter again. Writing may put a value in
// its written form once (an angle of 359.999999999 is written as
// 360.00000000, which reads back as 0 and draws the same picture), so from
// the second written line on a line must read back unchanged. Then the first
// document renders into a small memory raster.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/ca_list.h"
#include "document/ca_memory_raster.h"
#include "fuzz/fuzz_support.h"

namespace {

// The line a document holding only line writes for it.
std::string written_form(const std::string& line) {
  CA_LIST list;
  if (list.add_line(line) != 0) fuzz::fail("a written line does not read back");
  return list.get_line(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  CA_LIST first;
  if (first.add_line(line) != 0) {
    if (first.count() != -1) fuzz::fail("a refused line was kept");
    return 0;
  }
  if (first.count() != 1) fuzz::fail("an accepted line did not give one attractor");

  const std::string written = written_form(first.get_line(0));
  if (written_form(written) != written) fuzz::fail("a written line reads back changed");

  CA_MEMORY_RASTER raster(16, 12);
  first.render_all(raster, 0.0, nullptr, 250.0, nullptr, 250.0);
  return 0;
}
