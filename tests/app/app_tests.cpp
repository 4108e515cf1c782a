// The shell's plain decisions: which modes the selector offers, how the
// scroll timer moves the view, when the close button counts, what the
// command line asks for, where the file selectors start, the window's icon
// and why no display could be opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_init.h"
#include "app/command_line.h"
#include "app/paths.h"
#include "app/window_identity.h"
#include "editor/gui_state.h"
#include "tests/temp_dir.h"

namespace {

// One requested mode and the filter's answer for it: 0 keeps the mode, -1 turns it down.
struct ModeCase {
  int w, h, depth;
  int expected;
};

TEST(GfxModeFilter, RejectsModesBelow8BitsOr320x200) {
  // The limits count one by one, not as an area: 160 x 1200 has three times the pixels of 320 x
  // 200 and is still turned down for its width, as 2000 x 100 is for its height.
  const ModeCase cases[] = {
      {320, 200, 8, 0},    {800, 600, 32, 0},   {1024, 768, 15, 0}, {640, 480, 24, 0},
      {319, 200, 32, -1},  {320, 199, 32, -1},  {320, 200, 4, -1},  {1280, 1024, 1, -1},
      {160, 1200, 32, -1}, {2000, 100, 32, -1},
  };
  for (const ModeCase& c : cases) {
    // The same answer is expected for different card numbers, so the card must not influence the
    // filter.
    for (int card : {0, 1, 2}) {
      EXPECT_EQ(gfx_mode_filter(card, c.w, c.h, c.depth), c.expected)
          << c.w << "x" << c.h << "x" << c.depth << " card " << card;
    }
  }
}

// Scroll state for one case, restored afterwards.
class ScrollTimer : public ::testing::Test {
 protected:
  // The order here is the order in which TearDown reads the array back; change both together.
  void SetUp() override { saved_ = {buffer_w, buffer_h, mode_w, mode_h}; }
  void TearDown() override {
    buffer_w = saved_[0];
    buffer_h = saved_[1];
    mode_w = saved_[2];
    mode_h = saved_[3];
    // The flags and the position are not saved but zeroed, so a test that sets no position of its
    // own does not inherit one from the test before it.
    scroll_flags = 0;
    scroll_x = scroll_y = 0;
  }
  void screen_and_buffer(int sw, int sh, int bw, int bh) {
    mode_w = sw;
    mode_h = sh;
    buffer_w = bw;
    buffer_h = bh;
  }
  std::array<int, 4> saved_{};
};

// One call of scroll_timer: flags is a sum of direction bits, from the position before the tick
// and to the one expected after it.
struct TickCase {
  int flags, from_x, from_y;
  int to_x, to_y;
};

TEST_F(ScrollTimer, OneTickMovesTwentyPixelsPerFlagWithinTheBuffer) {
  screen_and_buffer(640, 480, 800, 600);  // 160 across, 120 down to scroll
  // The clamp belongs to each move, not to the end of the tick. With 1 | 4 from 160, right gives
  // 180, cut to 160, and left then gives 140; a single clamp after both moves would leave 160.
  const TickCase cases[] = {
      {0, 40, 40, 40, 40},       // no flag: nothing moves
      {1, 0, 0, 20, 0},          // right
      {2, 0, 0, 0, 20},          // down
      {4, 60, 0, 40, 0},         // left
      {8, 0, 60, 0, 40},         // up
      {1, 150, 0, 160, 0},       // right stops at buffer_w - mode_w
      {2, 0, 110, 0, 120},       // down stops at buffer_h - mode_h
      {4, 10, 0, 0, 0},          // left stops at 0
      {8, 0, 10, 0, 0},          // up stops at 0
      {1 | 2, 100, 100, 120, 120},
      {1 | 4, 80, 0, 80, 0},     // right, then left: back where it was
      {1 | 4, 160, 0, 140, 0},   // right clamps first, then left moves
      {15, 0, 0, 0, 0},          // all four: right and down, then left and up
  };
  // Flags and position are set anew for each row, so no row depends on where the one before it
  // ended.
  for (const TickCase& c : cases) {
    scroll_flags = c.flags;
    scroll_x = c.from_x;
    scroll_y = c.from_y;
    scroll_timer();
    EXPECT_EQ(scroll_x, c.to_x) << "flags " << c.flags << " from " << c.from_x;
    EXPECT_EQ(scroll_y, c.to_y) << "flags " << c.flags << " from " << c.from_y;
  }
}

TEST_F(ScrollTimer, HeldFlagsReachTheBufferEdgeAndStay) {
  screen_and_buffer(640, 480, 800, 600);
  scroll_flags = 1 | 2;
  // Twenty ticks could cover 400 pixels, while x needs 8 to reach 160 and y needs 6 to reach 120;
  // the remaining ticks check that the view stays at the edge.
  for (int i = 0; i < 20; ++i) scroll_timer();
  EXPECT_EQ(scroll_x, 160);
  EXPECT_EQ(scroll_y, 120);
  scroll_flags = 4 | 8;
  for (int i = 0; i < 20; ++i) scroll_timer();
  EXPECT_EQ(scroll_x, 0);
  EXPECT_EQ(scroll_y, 0);
}

TEST_F(ScrollTimer, NothingScrollsWhenTheBufferFitsTheScreen) {
  // Equal sizes leave a range of 0 to 0, so a move in either direction has to be clamped away at
  // once.
  screen_and_buffer(1024, 768, 1024, 768);
  for (int flags : {1, 2, 4, 8, 15}) {
    scroll_flags = flags;
    scroll_timer();
    EXPECT_EQ(scroll_x, 0) << flags;
    EXPECT_EQ(scroll_y, 0) << flags;
  }
}

// A press while something modal runs is remembered, not dropped: the runner
// answers it once the modal part has ended.
TEST(CloseButton, IsRememberedAlsoWhileSomethingModalRuns) {
  for (bool modal : {false, true}) {
    modal_active = modal;
    // Cleared in each round, or the press from the first round would satisfy the check in the
    // second.
    close_requested = false;
    on_close_button();
    EXPECT_TRUE(close_requested) << "modal " << modal;
  }
  // Both are globals that outlive the test, so they go back to the idle state for whatever runs
  // next.
  modal_active = false;
  close_requested = false;
}

// ---------------------------------------------------------------------------
// The command line

struct CommandCase {
  std::vector<const char*> args;  // after the program's name
  COMMAND_LINE::ACTION action;
  // Compared only in rows that expect RUN; the other rows leave it empty.
  std::string project;
  // Compared in every row, so an action other than USAGE must come back without a problem text.
  std::string problem;
};

TEST(CommandLine, AProjectTheHelpTheVersionOrAUsageError) {
  // Order matters in the mixed rows: the first option that decides wins, so "--version --bogus" is
  // VERSION but "-x --help" is a usage error. A file name ahead of --help does not hide it, and
  // after "--" even "--help" is a file name.
  const CommandCase cases[] = {
      {{}, COMMAND_LINE::RUN, "", ""},
      {{"sky.mivo"}, COMMAND_LINE::RUN, "sky.mivo", ""},
      {{"/tmp/a b/c.MIVO"}, COMMAND_LINE::RUN, "/tmp/a b/c.MIVO", ""},
      {{"notes.txt"}, COMMAND_LINE::RUN, "notes.txt", ""},  // opened as File > Open would
      {{"--", "-odd.mivo"}, COMMAND_LINE::RUN, "-odd.mivo", ""},
      {{"--", "--help"}, COMMAND_LINE::RUN, "--help", ""},
      {{"--help"}, COMMAND_LINE::HELP, "", ""},
      {{"-h"}, COMMAND_LINE::HELP, "", ""},
      {{"sky.mivo", "--help"}, COMMAND_LINE::HELP, "", ""},
      {{"--version"}, COMMAND_LINE::VERSION, "", ""},
      {{"--version", "--bogus"}, COMMAND_LINE::VERSION, "", ""},
      {{"--bogus"}, COMMAND_LINE::USAGE, "", "unknown option --bogus"},
      {{"-x", "--help"}, COMMAND_LINE::USAGE, "", "unknown option -x"},
      {{"--help=1"}, COMMAND_LINE::USAGE, "", "unknown option --help=1"},
      {{"-"}, COMMAND_LINE::USAGE, "", "the project must be a file, not standard input"},
      {{""}, COMMAND_LINE::USAGE, "", "an empty file name"},
      {{"a.mivo", "b.mivo"}, COMMAND_LINE::USAGE, "", "only one project can be opened"},
  };
  for (const CommandCase& c : cases) {
    // The program's name takes index 0, as in main. No null pointer closes this array, so the
    // parser has to stop by the count it is given.
    std::vector<const char*> argv = {"talvoric"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string shown;
    // The brackets keep an empty argument visible in a failure message, as " []".
    for (const char* a : c.args) shown += std::string(" [") + a + "]";
    const COMMAND_LINE command = parse_command_line(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(command.action, c.action) << shown;
    if (c.action == COMMAND_LINE::RUN) {
      EXPECT_EQ(command.project, c.project) << shown;
    }
    EXPECT_EQ(command.problem, c.problem) << shown;
  }
}

// What answer_command_line prints: stdout and stderr caught in files.
struct Printed {
  int code;
  std::string out, err;
};

// Points descriptors 1 and 2 at files for the length of the call, then puts the real ones back and
// returns what the files hold. Working on descriptors catches output however it is written,
// through stdio or directly.
Printed answer(const COMMAND_LINE& command) {
  TempDir dir;
  // Text still buffered from earlier would otherwise be written out after the switch and land in
  // the captured files.
  std::fflush(stdout);
  std::fflush(stderr);
  // These duplicates are the only way back to the real stdout and stderr once dup2 has replaced 1
  // and 2.
  const int saved_out = dup(1);
  const int saved_err = dup(2);
  std::FILE* out = std::fopen(dir.file("out").c_str(), "w");
  std::FILE* err = std::fopen(dir.file("err").c_str(), "w");
  dup2(fileno(out), 1);
  dup2(fileno(err), 2);
  const int code = answer_command_line(command);
  // Must come before the descriptors are restored: what is still in the buffers would otherwise go
  // to the real streams and be missing from the files.
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
  std::fclose(out);
  std::fclose(err);
  // The strings are read while dir still exists; it is destroyed only after the return value has
  // been built.
  return {code, dir.read("out"), dir.read("err")};
}

TEST(CommandLine, HelpAndVersionOnStdoutUsageOnStderr) {
  COMMAND_LINE command;
  command.action = COMMAND_LINE::HELP;
  Printed p = answer(command);
  EXPECT_EQ(p.code, 0);
  EXPECT_EQ(p.out, editor_help);
  EXPECT_NE(p.out.find("usage: talvoric [FILE.mivo]"), std::string::npos);
  EXPECT_EQ(p.err, "");

  command.action = COMMAND_LINE::VERSION;
  p = answer(command);
  EXPECT_EQ(p.code, 0);
  EXPECT_EQ(p.out, "talvoric (Talvoric) " TALVORIC_VERSION "\n");
  EXPECT_EQ(p.err, "");

  command.action = COMMAND_LINE::USAGE;
  command.problem = "unknown option --bogus";
  p = answer(command);
  // A usage error ends with 2, which tells it apart from the 0 of help and version.
  EXPECT_EQ(p.code, 2);
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err,
            "talvoric: unknown option --bogus\nusage: talvoric [FILE.mivo]\n"
            "Try 'talvoric --help' for more.\n");

  // The problem text from the usage case is still set, so this also checks that RUN prints nothing
  // even then; -1 stands apart from the exit codes above.
  command.action = COMMAND_LINE::RUN;
  p = answer(command);
  EXPECT_EQ(p.code, -1);
  EXPECT_EQ(p.out + p.err, "");
}

// ---------------------------------------------------------------------------
// Where the file selectors start

TEST(SelectorStartFolder, TheHomeFolderOnlyWhenTheCurrentOneIsNotWritable) {
  TempDir home;
  const std::string with_slash = home.path + "/";
  home.write("file", "x");
  // The expected folder ends in exactly one slash whether or not the given one did. An empty
  // result covers both a writable current folder and a home that is unset, empty, relative or not
  // there.
  const struct {
    bool writable;
    const char* home;
    std::string expected;
  } cases[] = {
      {true, home.path.c_str(), ""},
      {false, home.path.c_str(), with_slash},
      {false, with_slash.c_str(), with_slash},
      {false, nullptr, ""},
      {false, "", ""},
      {false, "relative/home", ""},
      {false, "/no/such/folder/anywhere", ""},
  };
  // A null home is replaced by a word in the message, because streaming a null char pointer is
  // undefined.
  for (const auto& c : cases)
    EXPECT_EQ(selector_start_folder(c.writable, c.home), c.expected)
        << c.writable << " " << (c.home ? c.home : "(none)");
  const std::string file = home.file("file");
  EXPECT_EQ(selector_start_folder(false, file.c_str()), "") << "a file is no home folder";
}

// A BMP of w x h as the library's writer and talvoric-render write them:
// 24 bits, rows bottom-up, each padded to four bytes; pixel(x, y) is
// 0xRRGGBB.
std::vector<unsigned char> bmp_of(int w, int h, unsigned (*pixel)(int, int), bool top_down = false) {
  // Rounds the row up to a multiple of four: 3 pixels are 9 bytes and take 12, 4 pixels are 12 and
  // stay 12.
  const int stride = (w * 3 + 3) & ~3;
  // 54 bytes are the 14-byte file header and the 40-byte info header. The zero fill supplies the
  // header fields not set below, compression among them, and the row padding.
  std::vector<unsigned char> b(54 + static_cast<size_t>(stride) * h, 0);
  // Writes the low byte first, as BMP stores its numbers, whatever the byte order of the machine.
  auto put32 = [&b](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  // A negative height marks rows stored from the top; the cast keeps its two's complement bits, so
  // -2 is stored as 0xFFFFFFFE.
  put32(22, static_cast<uint32_t>(top_down ? -h : h));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y) {
    // Bottom-up files begin with the lowest row: with h = 2, picture row 0 goes to stored row 1.
    const int row = top_down ? y : h - 1 - y;
    for (int x = 0; x < w; ++x) {
      const unsigned c = pixel(x, y);
      unsigned char* p = &b[54 + static_cast<size_t>(row) * stride + static_cast<size_t>(x) * 3];
      // The bytes of a pixel are stored as blue, green, red.
      p[0] = c & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = (c >> 16) & 0xFF;
    }
  }
  return b;
}

// Gives each pixel of the small test pictures its own colour, so swapped rows, columns or channels
// show up: (2, 1) is 0x503207. The factors keep both channels below 256 at these sizes.
unsigned gradient(int x, int y) { return static_cast<unsigned>(x * 40) << 16 | static_cast<unsigned>(y * 50) << 8 | 7; }

TEST(WindowIcon, ABmpBecomesOpaquePixelsTopRowFirst) {
  for (const bool top_down : {false, true}) {
    const std::vector<unsigned char> bmp = bmp_of(3, 2, gradient, top_down);
    const std::vector<unsigned long> icon = icon_from_bmp(bmp.data(), bmp.size());
    // An icon is its width, its height and then one element per pixel, here 2 + 6 = 8. A width of
    // 3 is chosen well for this, as its rows carry 3 bytes of padding that must not reach the
    // icon.
    ASSERT_EQ(icon.size(), 2u + 3 * 2) << (top_down ? "top down" : "bottom up");
    EXPECT_EQ(icon[0], 3u);
    EXPECT_EQ(icon[1], 2u);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(icon[2 + static_cast<size_t>(y) * 3 + x], 0xFF000000UL | gradient(x, y)) << x << "," << y;
  }
}

TEST(WindowIcon, WhatIsNoSmall24BitBmpGivesNoIcon) {
  std::vector<unsigned char> good = bmp_of(4, 4, gradient);
  // The undamaged picture has to be accepted first, or the refusals below would prove nothing.
  EXPECT_FALSE(icon_from_bmp(good.data(), good.size()).empty());
  // Each row overwrites one header byte: the signature at 0, the bits per pixel at 28, the
  // compression at 30 and the low byte of the width at 18.
  const struct {
    const char* what;
    size_t at;
    unsigned char value;
  } damages[] = {{"no BM", 0, 'X'}, {"8 bits", 28, 8}, {"compressed", 30, 1}, {"no width", 18, 0}};
  for (const auto& d : damages) {
    std::vector<unsigned char> bad = good;
    bad[d.at] = d.value;
    EXPECT_TRUE(icon_from_bmp(bad.data(), bad.size()).empty()) << d.what;
  }
  EXPECT_TRUE(icon_from_bmp(good.data(), good.size() - 1).empty()) << "cut short";
  EXPECT_TRUE(icon_from_bmp(good.data(), 20).empty()) << "a header only";
  EXPECT_TRUE(icon_from_bmp(nullptr, 0).empty());
  std::vector<unsigned char> huge = bmp_of(1, 1, gradient);
  // Byte 19 is the second byte of the width, which becomes 1 + 0x40 * 256.
  huge[19] = 0x40;  // 16 385 wide
  EXPECT_TRUE(icon_from_bmp(huge.data(), huge.size()).empty()) << "too wide for an icon";
}

// The icons built into the editor: the sizes window managers ask for, each
// the square picture of the desktop icon's project.
TEST(WindowIcon, TheBuiltIconsAreSquaresFrom16To64) {
  const std::vector<unsigned long> all = window_icon_property();
  std::vector<unsigned long> sizes;
  // The icons lie back to back, so each one's size gives the start of the next: the 16 x 16 icon
  // takes 2 + 256 elements and the second begins at 258. The condition makes sure both size
  // elements exist before they are read.
  for (size_t at = 0; at + 2 <= all.size();) {
    EXPECT_EQ(all[at], all[at + 1]) << "square";
    sizes.push_back(all[at]);
    at += 2 + all[at] * all[at + 1];
  }
  EXPECT_EQ(sizes, (std::vector<unsigned long>{16, 32, 48, 64}));
  size_t expected = 0;
  for (unsigned long s : sizes) expected += 2 + s * s;
  // The walk alone would miss a last icon with pixels cut off, since it merely steps past the end.
  // The exact total, 258 + 1026 + 2306 + 4098 = 7688, catches that.
  EXPECT_EQ(all.size(), expected);
}

TEST(NoDisplay, OneLineSaysWhichDisplayAndWhy) {
  const std::string unset = no_display_reason(nullptr, false, "");
  // An empty name counts as unset, and the detail passed as the third argument must not change the
  // text.
  EXPECT_EQ(unset, no_display_reason("", false, "ignored"));
  EXPECT_NE(unset.find("DISPLAY is not set"), std::string::npos) << unset;
  const std::string gone = no_display_reason(":77", false, "");
  EXPECT_NE(gone.find("cannot open the X display \":77\""), std::string::npos) << gone;
  // With true as the second argument the line has to carry the given detail as well as the
  // display's name.
  const std::string other = no_display_reason(":0", true, "no shared memory");
  EXPECT_NE(other.find(":0"), std::string::npos) << other;
  EXPECT_NE(other.find("no shared memory"), std::string::npos) << other;
  for (const std::string& line : {unset, gone, other}) EXPECT_EQ(line.find('\n'), std::string::npos);
}

}  // namespace
