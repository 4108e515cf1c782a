// talvoric-render: renders project files into BMP, PCX, TGA or PNG pictures
// without a display.
//
//   talvoric-render PROJECT.mivo OUTPUT [--size WxH | --fit N] [--depth 8|16] [--dither]
//   talvoric-render [--size WxH | --fit N] [--format FMT] [--depth 8|16] [--dither]
//                   --out-dir DIR PROJECT.mivo...
//
// The picture has the document's size (each side limited to 1..4096 pixels
// as in the editor's image export), the size given, or the document's
// proportions within the square given (thumbnails). An empty document gives
// the empty-canvas picture. The picture is rendered in one go and written a
// band of rows at a time as the render draws them, so a big picture is never
// held whole. It goes to a temporary file beside its output and is
// renamed over it once complete, so an interrupted or failed run never leaves
// a partial picture. Exit codes: 0 done, 1 failure (of any file), 2 usage,
// 130 interrupted.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "document/ca_list.h"
#include "document/ca_stream_raster.h"
#include "document/picture_stream.h"
#include "document/empty_canvas.h"
#include "document/replace_file.h"
#include "document/text_lines.h"
#include "render_command/render_arguments.h"

namespace {

const char* const kProgram = "talvoric-render";

enum ExitCode { EXIT_DONE = 0, EXIT_FAILED = 1, EXIT_USAGE = 2, EXIT_INTERRUPTED = 130 };

// Set by the signal handler; the render callbacks read it and stop the render.
volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int) { interrupted = 1; }

// A reader of stderr that has gone away must not end the run by SIGPIPE
// while it reports: the failure would go unreported anyway, but the
// temporary picture beside the output would stay. Writes to stderr then
// fail quietly.
void ignore_broken_pipes() {
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void install_interrupt_handlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed terminal ends the run the same way, leaving nothing half-made.
  sigaction(SIGHUP, &action, nullptr);
}

const char* const kUsage =
    "usage: talvoric-render PROJECT.mivo OUTPUT.{bmp,pcx,tga,png} [--size WxH | --fit N]\n"
    "                       [--depth 8|16] [--dither]\n"
    "       talvoric-render [--size WxH | --fit N] [--format FMT] [--depth 8|16] [--dither]\n"
    "                       --out-dir DIR PROJECT.mivo...\n";

const char* const kHelp =
    "Renders Talvoric project files into pictures, without a display.\n"
    "\n"
    "The first form writes one picture, its format chosen by OUTPUT's extension.\n"
    "The second writes DIR/NAME.FMT for every PROJECT (NAME is the project's\n"
    "file name without its extension); a failed file is named on stderr and\n"
    "the others are still written.\n"
    "\n"
    "Options:\n"
    "  --size WxH      picture size (each side 1..4096); default: the project's\n"
    "  --fit N         the project's proportions in an N x N square (N 1..4096),\n"
    "                  its longer side N: for thumbnails\n"
    "  --              what follows are file names, even when they start with '-'\n"
    "  --format FMT    bmp, pcx, tga or png for --out-dir (default: png)\n"
    "  --out-dir DIR   write one picture per project into the folder DIR\n"
    "  --depth 8|16    bits a channel (default 8); 16 writes a 16-bit PNG, each\n"
    "                  channel its sum times 257 rounded to the nearest (halves up)\n"
    "  --dither        8-bit pictures: a fixed blue-noise threshold in 0..1 added\n"
    "                  to each channel before it is cut to a whole number, so\n"
    "                  smooth fades show no bands\n"
    "  -h, --help      show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit codes: 0 done, 1 a file failed, 2 wrong arguments (also a size out of\n"
    "range), 130 interrupted (SIGINT, SIGTERM or SIGHUP).\n";

// TALVORIC_VERSION comes from the build (cmake/release.cmake).
const char* const kVersion = "talvoric-render (Talvoric) " TALVORIC_VERSION "\n";

int fail(const std::string& file, const std::string& reason, int code = EXIT_FAILED);

int usage_error(const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n%s", kProgram, reason.c_str(), kUsage);
  return EXIT_USAGE;
}

// Progress on stderr, only when stderr is a terminal. A single render shows
// a bar once it has run for half a second, so quick renders stay quiet; in a
// batch every file has its line, named, from the start.
struct ProgressBar {
  bool enabled = false;
  bool immediate = false;
  bool shown = false;
  long long total = 0;
  std::string label;
  std::chrono::steady_clock::time_point start;

  void begin(const std::string& name, bool batch, long long pixels) {
    enabled = isatty(STDERR_FILENO) != 0;
    immediate = batch;
    shown = false;
    total = pixels;
    label = name;
    start = std::chrono::steady_clock::now();
    if (enabled && immediate) draw_pixels(total);
  }
  bool due() {
    if (!enabled) return false;
    if (shown || immediate) return true;
    return std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(500);
  }
  void draw_pixels(long long remaining) {
    if (!due()) return;
    shown = true;
    const int width = 40;
    const double done = total > 0 ? 1.0 - static_cast<double>(remaining) / total : 1.0;
    const int filled = static_cast<int>(done * width);
    char bar[width + 1];
    for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[width] = '\0';
    std::fprintf(stderr, "\r%s: %s [%s] %3d%%   ", kProgram, printable(label).c_str(), bar,
                 static_cast<int>(done * 100.0));
    std::fflush(stderr);
  }
  void draw_preparation(int remaining, int index) {
    if (!due()) return;
    shown = true;
    std::fprintf(stderr, "\r%s: %s preparing attractor %d, %d steps left          ", kProgram,
                 printable(label).c_str(), index, remaining);
    std::fflush(stderr);
  }
  void finish() {
    if (shown) std::fputc('\n', stderr);
    shown = false;
  }
};

ProgressBar progress;

int fail(const std::string& file, const std::string& reason, int code) {
  progress.finish();
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, printable(file).c_str(), reason.c_str());
  return code;
}

// "cannot write the picture", with the first reason known: the system's
// error, else the PNG library's words.
std::string write_failure(int err, const std::string& library_message = std::string()) {
  std::string reason = "cannot write the picture";
  if (err != 0) {
    reason += std::string(": ") + std::strerror(err);
  } else if (!library_message.empty()) {
    reason += ": " + library_message;
  }
  return reason;
}

// The picture being written, so that the progress callback can stop a
// render whose rows can no longer be written.
const CA_STREAM_RASTER* streaming = nullptr;

bool pixel_progress(int remaining) {
  if (interrupted) return false;
  if (streaming != nullptr && streaming->failed()) return false;
  progress.draw_pixels(remaining);
  return true;
}

bool prepare_progress(int remaining, int, int index) {
  if (interrupted) return false;
  progress.draw_preparation(remaining, index);
  return true;
}

// About a mebibyte of 32-bit pixels per band of rows written at once: few
// writes, little memory.
int band_rows(int w, int h) {
  const int rows = static_cast<int>((1L << 20) / (static_cast<long>(w) * 4));
  return std::max(1, std::min(h, rows));
}

// Positions counted from 0, as the numbers counted from 1 that a person
// reads, runs joined: "2, 5-9".
std::string numbers_of(const std::vector<int>& positions) {
  std::string out;
  for (size_t i = 0; i < positions.size();) {
    size_t j = i;
    while (j + 1 < positions.size() && positions[j + 1] == positions[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(positions[i] + 1);
    if (j > i) out += "-" + std::to_string(positions[j] + 1);
    i = j + 1;
  }
  return out;
}

typedef RENDER_JOB Job;

// Renders the whole document in one go into stream, each band of rows
// written as soon as the render has drawn it; an empty document (or one
// that cannot be prepared) gives the empty-canvas picture the same way. 0,
// 5 when interrupted, or -1 when the picture could not be written.
int render_into(CA_LIST& document, PICTURE_STREAM& stream, int w, int h, CA_PIXEL_FORM form,
                bool& out_of_memory) {
  std::unique_ptr<CA_STREAM_RASTER> raster;
  try {
    raster = std::make_unique<CA_STREAM_RASTER>(stream, w, h, band_rows(w, h), form);
  } catch (const std::bad_alloc&) {
    out_of_memory = true;
    return -1;
  }
  streaming = raster.get();
  const int result = document.render(*raster, 0, 0, w, h, 0.0, pixel_progress, 100.0,
                                     prepare_progress, 100.0);
  streaming = nullptr;
  if (interrupted) return 5;
  if (raster->failed()) return -1;
  if (result == 5) return 5;
  if (result != 0) {
    // Nothing to draw. Rows the render gathered but never wrote are
    // dropped with their raster; once a row is in the file, it is too late.
    if (stream.rows_written() != 0) return -1;
    raster.reset();
    try {
      raster = std::make_unique<CA_STREAM_RASTER>(stream, w, h, band_rows(w, h), form);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
      return -1;
    }
    if (!draw_empty_canvas(*raster)) {
      out_of_memory = true;
      return -1;
    }
    if (raster->failed()) return -1;
  }
  return raster->finish() ? 0 : -1;
}

// Renders one project into its output; prints the failure, if any, naming
// the file. Returns an exit code.
int render_one(const Job& job, const RENDER_ARGUMENTS& size, bool batch) {
  const CA_PIXEL_FORM form = size.depth == 16 ? CA_PIXELS_DEEP
                             : size.dither    ? CA_PIXELS_DITHERED
                                              : CA_PIXELS_PLAIN;
  // A name the folder does not take would fail only once the picture is
  // rendered.
  if (!name_fits_folder(job.output.c_str())) return fail(job.output, write_failure(errno));
  struct stat st;
  const bool output_exists = stat(job.output.c_str(), &st) == 0;
  if (output_exists && S_ISDIR(st.st_mode)) return fail(job.output, "is a folder");
  // The picture must never replace the project it is made from, whatever
  // names or links lead to the same file.
  struct stat project_st;
  if (output_exists && stat(job.project.c_str(), &project_st) == 0 &&
      project_st.st_dev == st.st_dev && project_st.st_ino == st.st_ino) {
    return fail(job.output, "is the project file " + printable(job.project) +
                                " itself; it is left as it is");
  }

  CA_LIST document;
  // Reading a huge project gives way to Ctrl+C as the render does.
  if (document.load(job.project.c_str(), [] { return interrupted == 0; }) != 0) {
    if (interrupted) return fail(job.output, "interrupted; nothing written", EXIT_INTERRUPTED);
    // Asked the way the loader opens it: a FIFO or a folder is refused at
    // once instead of blocking here.
    std::FILE* probe = open_text_file(job.project.c_str());
    if (probe == nullptr) {
      const int err = errno;
      if (stat(job.project.c_str(), &project_st) == 0 && !S_ISREG(project_st.st_mode) &&
          !S_ISDIR(project_st.st_mode)) {
        return fail(job.project, "not a regular file");
      }
      return fail(job.project, std::strerror(err));
    }
    std::fclose(probe);
    return fail(job.project, "not a readable project file");
  }
  int w = size.size_given ? size.w : limit_picture_side(document.get_width());
  int h = size.size_given ? size.h : limit_picture_side(document.get_height());
  if (size.fit != 0) fitted_size(document.get_width(), document.get_height(), size.fit, w, h);

  REPLACEMENT_FILE out;
  errno = 0;
  if (!out.open(job.output.c_str())) return fail(job.output, write_failure(errno));
  // From here on a failure removes the temporary picture before it is
  // reported: the report may be the last thing the run gets to do.
  auto give_up = [&](const std::string& reason, int code = EXIT_FAILED) {
    out.discard();
    return fail(job.output, reason, code);
  };
  PICTURE_TEXT text{utf8_text(document.get_name()), utf8_text(document.get_description())};
  // The 16 colours of a PCX header stay black: the pictures are true colour.
  PICTURE_STREAM stream;
  bool ok = form == CA_PIXELS_DEEP ? stream.begin_deep(out.stream(), w, h, &text)
                                   : stream.begin(out.stream(), job.format, w, h, &text, nullptr,
                                                  form == CA_PIXELS_DITHERED);

  progress.begin(batch ? job.output : std::string("rendering"), batch,
                 static_cast<long long>(w) * h);
  bool out_of_memory = false;
  const int result = ok ? render_into(document, stream, w, h, form, out_of_memory) : -1;
  if (interrupted || result == 5) return give_up("interrupted; nothing written", EXIT_INTERRUPTED);
  if (out_of_memory) {
    return give_up("cannot allocate a " + std::to_string(w) + "x" + std::to_string(h) + " picture");
  }
  if (result != 0 || !stream.finish()) {
    return give_up(write_failure(stream.error_number(), stream.library_message()));
  }
  // The last moment to drop the picture: after the rename it is written.
  if (interrupted) return give_up("interrupted; nothing written", EXIT_INTERRUPTED);
  errno = 0;
  if (!out.commit()) return give_up(write_failure(errno));
  progress.draw_pixels(0);
  progress.finish();
  // The picture is what the editor shows; the attractors it lacks are named.
  const std::vector<int> missing = document.left_out();
  if (!missing.empty()) {
    std::fprintf(stderr, "%s: %s: %s %s of %d cannot be drawn at %dx%d and %s left out\n",
                 kProgram, printable(job.project).c_str(), missing.size() == 1 ? "attractor" : "attractors",
                 numbers_of(missing).c_str(), document.count(), w, h,
                 missing.size() == 1 ? "is" : "are");
  }
  return EXIT_DONE;
}

}  // namespace

int main(int argc, char** argv) {
  ignore_broken_pipes();
  const RENDER_ARGUMENTS args = parse_render_arguments(argc, argv);
  switch (args.action) {
    case RENDER_ARGUMENTS::HELP:
      std::printf("%s\n%s", kUsage, kHelp);
      return EXIT_DONE;
    case RENDER_ARGUMENTS::VERSION:
      std::printf("%s", kVersion);
      return EXIT_DONE;
    case RENDER_ARGUMENTS::USAGE:
      return usage_error(args.reason);
    case RENDER_ARGUMENTS::UNKNOWN_TYPE:
      return fail(args.jobs.front().output,
                  "unknown picture type; the name must end in .bmp, .pcx, .tga or .png");
    case RENDER_ARGUMENTS::RENDER:
      break;
  }
  if (args.batch) {
    struct stat st;
    if (stat(args.out_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return fail(args.out_dir, "not a folder");
    }
  }
  const std::vector<Job>& jobs = args.jobs;
  const bool batch = args.batch;
  install_interrupt_handlers();

  if (!batch) return render_one(jobs.front(), args, false);

  // Two projects of the same name would write the same picture; the second
  // fails instead of silently replacing the first one's picture (when that
  // one failed, nothing is there to replace).
  std::set<std::string> outputs;
  int written = 0;
  std::vector<std::string> failed;
  for (const Job& job : jobs) {
    int code = EXIT_FAILED;
    if (outputs.count(job.output) != 0) {
      fail(job.project,
           "its picture " + printable(job.output) + " is already written by another project");
    } else {
      code = render_one(job, args, true);
      if (code == EXIT_DONE) outputs.insert(job.output);
    }
    if (code == EXIT_INTERRUPTED) {
      std::fprintf(stderr, "%s: interrupted after %d of %zu pictures\n", kProgram, written,
                   jobs.size());
      return EXIT_INTERRUPTED;
    }
    if (code == EXIT_DONE) {
      ++written;
    } else {
      failed.push_back(job.project);
    }
  }
  std::fprintf(stderr, "%s: %d of %zu pictures written", kProgram, written, jobs.size());
  if (!failed.empty()) {
    std::fprintf(stderr, "; failed:");
    for (const std::string& f : failed) std::fprintf(stderr, " %s", printable(f).c_str());
  }
  std::fputc('\n', stderr);
  return failed.empty() ? EXIT_DONE : EXIT_FAILED;
}
