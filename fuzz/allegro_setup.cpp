/*
 * Starts Allegro once per process and converts ASCII names to the text format chosen there.
 */
#include "fuzz/allegro_setup.h"

#include <allegro.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace fuzz {

void init_allegro_without_display() {
  static bool done = false;
  if (done) return;
  set_uformat(U_UNICODE);
  if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) fail("cannot start Allegro");
  setlocale(LC_NUMERIC, "C");
  set_color_depth(32);
  done = true;
}

std::string gui_text(const std::string& ascii) {
  std::vector<char> buffer((ascii.size() + 1) * static_cast<size_t>(uwidth_max(U_CURRENT)), 0);
  do_uconvert(ascii.c_str(), U_ASCII, buffer.data(), U_CURRENT, static_cast<int>(buffer.size()));
  // The whole buffer is returned, terminator included: "sky" in U_UNICODE gives (3 + 1) * 2 = 8
  // bytes, since the string's own single zero byte cannot end two-byte text.
  return std::string(buffer.data(), buffer.size());
}

}  // namespace fuzz
