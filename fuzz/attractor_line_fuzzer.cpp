// One attractor line: it enters a document through add_line; the line the
// document writes for it must enter a second document and be written back
// unchanged; then the first document renders into a small memory raster.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/ca_list.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/memory_raster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  CA_LIST first;
  if (first.add_line(line) != 0) {
    if (first.count() != -1) fuzz::fail("a refused line was kept");
    return 0;
  }
  if (first.count() != 1) fuzz::fail("an accepted line did not give one attractor");
  const std::string written = first.get_line(0);

  CA_LIST second;
  if (second.add_line(written) != 0) fuzz::fail("a written line does not read back");
  if (second.get_line(0) != written) fuzz::fail("a written line reads back changed");

  fuzz::MemoryRaster raster(16, 12);
  first.render_all(raster, 0.0, nullptr, 250.0, nullptr, 250.0);
  return 0;
}
