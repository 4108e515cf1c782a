// talvoric-render's command line: the input is the arguments, split at NUL
// bytes. Whatever they hold, the reading gives one answer - help, version, a
// usage error with its reason, or pictures to make, each with a known
// format and a size within the limits - and every name it reports is shown
// with nothing a terminal would act on.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render_command/render_arguments.h"
#include "fuzz/fuzz_support.h"

namespace {

// True when text holds no control character and is whole UTF-8 without the
// C1 controls: nothing that could move a terminal's cursor or change it.
bool harmless(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (length == 0 || c >= 0xF5 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;
    i += length;
  }
  return true;
}

bool ends_with(const std::string& text, const std::string& end) {
  if (end.size() > text.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    char a = text[text.size() - end.size() + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != end[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1, "talvoric-render");
  std::string word;
  for (size_t i = 0; i < size && words.size() < 64; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (words.size() < 64) words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);

  const RENDER_ARGUMENTS args = parse_render_arguments(static_cast<int>(words.size()), argv.data());
  switch (args.action) {
    case RENDER_ARGUMENTS::HELP:
    case RENDER_ARGUMENTS::VERSION:
      break;
    case RENDER_ARGUMENTS::USAGE:
      if (args.reason.empty() || !args.jobs.empty()) fuzz::fail("a usage error without its reason");
      break;
    case RENDER_ARGUMENTS::UNKNOWN_TYPE:
      if (args.batch || args.jobs.size() != 1) fuzz::fail("an unknown type not of the one picture");
      break;
    case RENDER_ARGUMENTS::RENDER:
      if (args.jobs.empty()) fuzz::fail("nothing to render");
      if (!args.batch && args.jobs.size() != 1) {
        fuzz::fail("more than one picture without a folder");
      }
      for (const RENDER_JOB& job : args.jobs) {
        const std::string extension = std::string(".") + stream_extension(job.format);
        if (!ends_with(job.output, extension)) fuzz::fail("a picture's name and format differ");
        if (args.batch) {
          const std::string folder = args.out_dir.back() == '/' ? args.out_dir : args.out_dir + "/";
          if (job.output.compare(0, folder.size(), folder) != 0 ||
              job.output.find('/', folder.size()) != std::string::npos) {
            fuzz::fail("a picture outside the folder");
          }
        }
      }
      break;
    default:
      fuzz::fail("an unknown answer");
  }
  if (args.size_given && (args.w < 1 || args.w > PICTURE_MAX_SIDE || args.h < 1 ||
                          args.h > PICTURE_MAX_SIDE)) {
    fuzz::fail("a size beyond the limits");
  }
  if (args.fit != 0) {
    if (args.fit < 1 || args.fit > PICTURE_MAX_SIDE) fuzz::fail("a square beyond the limits");
    if (args.size_given) fuzz::fail("a size and a square at once");
    // Any project's picture fits the square, its longer side the square's.
    for (const int doc : {-5, 0, 1, 3, 4096, 70000, 2147483647}) {
      int w = 0;
      int h = 0;
      fitted_size(doc, 7, args.fit, w, h);
      if (w < 1 || h < 1 || w > args.fit || h > args.fit || (w != args.fit && h != args.fit))
        fuzz::fail("a fitted picture outside its square");
    }
  }
  if (args.action == RENDER_ARGUMENTS::USAGE && !harmless(args.reason)) {
    fuzz::fail("a reason shown with what a terminal acts on");
  }
  for (const std::string& w : words) {
    const std::string shown = printable(w);
    if (!harmless(shown)) fuzz::fail("a name shown with what a terminal acts on");
    if (printable(shown) != shown) fuzz::fail("a shown name changes when shown again");
    if (stem_of(w).find('/') != std::string::npos) fuzz::fail("a stem with a folder");
  }
  return 0;
}
