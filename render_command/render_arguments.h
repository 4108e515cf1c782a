// talvoric-render's command line, read from the arguments alone (nothing on
// the disk is looked at), and how the names it reports are shown.
#pragma once

#include <string>
#include <vector>

#include "document/picture_size.h"
#include "document/picture_stream.h"

// One picture to make: the project, the picture file and its format.
struct RENDER_JOB {
  std::string project;
  std::string output;
  STREAM_FORMAT format;
};

struct RENDER_ARGUMENTS {
  enum ACTION {
    RENDER,       // jobs holds at least one picture
    HELP,         // -h or --help
    VERSION,      // --version
    USAGE,        // wrong arguments; reason says what is wrong
    UNKNOWN_TYPE  // the one output's name has no picture extension (jobs[0])
  };
  ACTION action = RENDER;
  std::string reason;
  bool size_given = false;  // --size, each side within 1..PICTURE_MAX_SIDE
  int w = 0;
  int h = 0;
  int fit = 0;              // --fit: the side of the square the picture fits in; 0 for none
  bool batch = false;       // --out-dir, as given
  std::string out_dir;
  std::vector<RENDER_JOB> jobs;
  int depth = 8;            // --depth: bits a channel, 8 or 16 (PNG only)
  bool dither = false;      // --dither: 8-bit pictures dithered
};


// The arguments in order: -h/--help or --version answers at once, the first
// wrong one is the reason; in batch mode each picture goes to
// out_dir/NAME.FMT.
RENDER_ARGUMENTS parse_render_arguments(int argc, const char* const* argv);

// A file name as it may go to a terminal: control characters (also the C1
// ones, U+0080..U+009F) and bytes that are no UTF-8 are written as \xNN, so
// a name cannot move the cursor, change colours or hide itself.
std::string printable(const std::string& name);

// The size of a picture of a doc_w x doc_h project (each side limited to
// 1..PICTURE_MAX_SIDE first) that fits a square of side pixels with the
// project's proportions: its longer side is side, the other in proportion,
// rounded, at least 1.
void fitted_size(int doc_w, int doc_h, int side, int& w, int& h);

// The file name without its folders and its last extension.
std::string stem_of(const std::string& path);
