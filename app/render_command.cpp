// talvoric-render: renders a project file into a BMP, PCX or TGA picture
// without a display.
//
//   talvoric-render PROJECT.mivo OUTPUT [--size WxH]
//
// The picture has the document's size, or the size given, each side limited
// to 1..4096 pixels as in the editor's image export. An empty document gives
// the empty-canvas picture. The picture is written to a temporary file beside
// OUTPUT and renamed over it once complete, so an interrupted or failed run
// never leaves a partial picture. Exit codes: 0 done, 1 failure, 2 usage,
// 130 interrupted.
#include <allegro.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/ca_list.h"
#include "document/ca_target.h"
#include "document/picture_file.h"
#include "document/render.h"

namespace {

const char* const kProgram = "talvoric-render";
const int kMaxSide = 4096;

enum ExitCode { EXIT_DONE = 0, EXIT_FAILED = 1, EXIT_USAGE = 2, EXIT_INTERRUPTED = 130 };

// Set by the signal handler; the render callbacks read it and stop the render.
volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int) { interrupted = 1; }

void install_interrupt_handlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int fail(const std::string& file, const std::string& reason, int code = EXIT_FAILED) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, file.c_str(), reason.c_str());
  return code;
}

int usage_error(const std::string& reason) {
  std::fprintf(stderr, "%s: %s\nusage: %s PROJECT.mivo OUTPUT.{bmp,pcx,tga} [--size WxH]\n",
               kProgram, reason.c_str(), kProgram);
  return EXIT_USAGE;
}

int limit_side(long v) {
  if (v < 1) return 1;
  if (v > kMaxSide) return kMaxSide;
  return static_cast<int>(v);
}

// Reads "WxH" with two decimal numbers; each is then limited to 1..4096.
bool parse_size(const char* text, int& w, int& h) {
  char* end = nullptr;
  errno = 0;
  const long pw = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* second = end + 1;
  const long ph = std::strtol(second, &end, 10);
  if (end == second || *end != '\0') return false;
  w = limit_side(pw);
  h = limit_side(ph);
  return true;
}

// The progress bar: drawn on stderr only when stderr is a terminal and only
// once the render has run for half a second, so quick renders stay quiet.
struct ProgressBar {
  bool enabled = false;
  bool shown = false;
  int total = 0;
  std::chrono::steady_clock::time_point start;

  void begin() {
    enabled = isatty(STDERR_FILENO) != 0;
    start = std::chrono::steady_clock::now();
  }
  bool due() {
    if (!enabled) return false;
    if (shown) return true;
    return std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(500);
  }
  void draw_pixels(int remaining) {
    if (total == 0) total = remaining;
    if (!due()) return;
    shown = true;
    const int width = 40;
    const double done = total > 0 ? 1.0 - static_cast<double>(remaining) / total : 1.0;
    const int filled = static_cast<int>(done * width);
    char bar[width + 1];
    for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[width] = '\0';
    std::fprintf(stderr, "\r%s: rendering [%s] %3d%%   ", kProgram, bar,
                 static_cast<int>(done * 100.0));
    std::fflush(stderr);
  }
  void draw_preparation(int remaining, int index) {
    if (!due()) return;
    shown = true;
    std::fprintf(stderr, "\r%s: preparing attractor %d, %d steps left          ", kProgram,
                 index, remaining);
    std::fflush(stderr);
  }
  void finish() {
    if (shown) std::fputc('\n', stderr);
    shown = false;
  }
};

ProgressBar progress;

bool pixel_progress(int remaining) {
  if (interrupted) return false;
  progress.draw_pixels(remaining);
  return true;
}

bool prepare_progress(int remaining, int, int index) {
  if (interrupted) return false;
  progress.draw_preparation(remaining, index);
  return true;
}

// Owns one bitmap.
struct Bitmap {
  BITMAP* bmp = nullptr;
  ~Bitmap() {
    if (bmp != nullptr) destroy_bitmap(bmp);
  }
};

// The library computes a bitmap's byte count in an int; anything larger
// would come back too small rather than fail.
BITMAP* create_picture(int depth, int w, int h) {
  const long long bytes = static_cast<long long>(w) * h * ((depth + 7) / 8);
  if (w < 1 || h < 1 || bytes > INT_MAX) return nullptr;
  return create_bitmap_ex(depth, w, h);
}

// Keeps a finished picture only when no interrupt came while it was written.
bool not_interrupted() { return interrupted == 0; }

}  // namespace

int main(int argc, char** argv) {
  std::string project_path;
  std::string output_path;
  int positional = 0;
  bool size_given = false;
  int w = 0;
  int h = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::printf("usage: %s PROJECT.mivo OUTPUT.{bmp,pcx,tga} [--size WxH]\n", kProgram);
      return EXIT_DONE;
    }
    if (arg == "--size") {
      if (i + 1 >= argc) return usage_error("--size needs a value such as 640x480");
      if (!parse_size(argv[++i], w, h)) {
        return usage_error(std::string("size '") + argv[i] + "' is not WIDTHxHEIGHT");
      }
      size_given = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option " + arg);
    } else if (positional == 0) {
      project_path = arg;
      ++positional;
    } else if (positional == 1) {
      output_path = arg;
      ++positional;
    } else {
      return usage_error("too many arguments");
    }
  }
  if (positional != 2) return usage_error("a project and an output file are needed");

  PICTURE_FORMAT format = PICTURE_BMP;
  if (!picture_format_of(output_path.c_str(), format)) {
    return fail(output_path, "unknown picture type; the name must end in .bmp, .pcx or .tga");
  }
  struct stat st;
  if (stat(output_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return fail(output_path, "is a folder");
  }

  CA_LIST document;
  if (document.load(project_path.c_str()) != 0) {
    std::FILE* probe = std::fopen(project_path.c_str(), "rb");
    if (probe == nullptr) return fail(project_path, std::strerror(errno));
    std::fclose(probe);
    return fail(project_path, "not a readable project file");
  }
  if (!size_given) {
    w = limit_side(document.get_width());
    h = limit_side(document.get_height());
  }

  if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
    return fail(output_path, "cannot start the graphics library");
  }
  set_color_depth(32);
  install_interrupt_handlers();

  Bitmap picture;
  picture.bmp = create_picture(32, w, h);
  if (picture.bmp == nullptr) {
    return fail(output_path, "cannot allocate a " + std::to_string(w) + "x" + std::to_string(h) +
                                 " picture");
  }

  CA_TARGET target(picture.bmp);
  progress.begin();
  const int result = document.render_all(target, 0.0, pixel_progress, 100.0, prepare_progress, 100.0);
  progress.finish();
  if (interrupted) return fail(output_path, "interrupted; nothing written", EXIT_INTERRUPTED);
  if (result != 0) draw_empty_canvas(picture.bmp);

  // The picture goes to a temporary file beside the output first and
  // replaces it only once complete; it is written opaque, in 24 bits.
  errno = 0;
  const int written = write_picture(output_path.c_str(), picture.bmp, format, nullptr,
                                    not_interrupted);
  if (written == -2) {
    return fail(output_path, "interrupted; nothing written", EXIT_INTERRUPTED);
  }
  if (written != 0) {
    const int err = errno;
    return fail(output_path, std::string("cannot write the picture") +
                                 (err != 0 ? std::string(": ") + std::strerror(err) : ""));
  }
  return EXIT_DONE;
}
