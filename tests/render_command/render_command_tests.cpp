/*
 * Runs the command as a child process and checks its exit code, what it said on stderr and the
 * files it left behind. A test writes project texts into its fixture's own temporary folder,
 * starts the command, and compares each picture with one that render_in_process makes with the
 * same library inside the test. Listings of that folder show whether a failed run left something,
 * so the helpers delete their own stderr.txt before they return. Tests that need a signal, a
 * closed pipe or a size limit in the child alone fork it themselves.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/ca_list.h"
#include "document/ca_memory_raster.h"
#include "document/ca_target.h"
#include "document/picture_file.h"
#include "document/render.h"
#include "tests/allegro_test_env.h"
#include "tests/library_writers.h"
#include "tests/deep_pixels.h"
#include "tests/document/file_size_limit.h"
#include "tests/same_picture.h"
#include "tests/temp_dir.h"

namespace {

// The initialiser registers the environment before main runs the tests, and the pointer is kept
// only to have an initialiser at namespace scope. GoogleTest takes ownership of the object, so
// nothing here deletes it.
const auto* const allegro_env = ::testing::AddGlobalTestEnvironment(new AllegroNoDisplay);

// The UTF-8 byte order mark, which project() and endless_project() put before the first line of
// their texts.
const std::string kBom = "\xEF\xBB\xBF";

// Builds a project text: two lines of words, the width, the height, then one line for each
// attractor, all ended by "\r\n". The PNG test finds the two words again as title and description.
// The sizes go in unchecked, so a test can write 70000 or -7, and an empty list gives a document
// with no attractors.
std::string project(int w, int h, const std::vector<std::string>& lines) {
  std::string text = kBom + "Test\r\nproject\r\n" + std::to_string(w) + "\r\n" +
                     std::to_string(h) + "\r\n";
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// Waits (up to ten seconds) until the process has its own handler for sig,
// as /proc tells: a signal sent before that, on a busy machine, would end it
// by the default action and test nothing of ours.
bool wait_for_handler(pid_t pid, int sig) {
  // The mask has signal n at bit n - 1: SIGINT (2) is 0x2, SIGTERM (15) is 0x4000.
  const unsigned long long bit = 1ULL << (sig - 1);
  for (int i = 0; i < 1000; ++i) {
    // The file is opened anew in each round, because the kernel writes its text when it is read
    // and the mask of an earlier round would be out of date.
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    // Without a /proc entry there is no such process, and more waiting would not bring a handler.
    if (f == nullptr) return false;
    char line[256];
    unsigned long long caught = 0;
    // sscanf gives 1 only on the line of the caught signals. On the others it leaves the mask
    // alone, so a status without that line counts as "no handler yet" and the loop goes on.
    while (std::fgets(line, sizeof line, f) != nullptr)
      if (std::sscanf(line, "SigCgt: %llx", &caught) == 1) break;
    std::fclose(f);
    if (caught & bit) return true;
    usleep(10 * 1000);
  }
  return false;
}

// Two lines that draw at the sizes used here. LinesThatCannotBeDrawnAreNamed also takes them by
// index, to set lines that cannot be drawn before, between and after them.
const std::vector<std::string> kTwoAttractors = {
    "GLOBAL,ATTRACT,20,40,60,1.0",
    "POINT,ATTRACT,255,128,0,1.0,1.5,0.3,0.6,0.6",
};

// How a run ended. The code is -1 when the process did not exit by itself, which no test expects,
// so such an end fails any comparison with 0, 1, 2 or 130.
struct RunResult {
  int exit_code;
  std::string errors;
};

// GoogleTest makes a new object for each test, so every test starts with its own TempDir and no
// file of one test is seen by another.
class RenderCommand : public ::testing::Test {
 protected:
  TempDir dir;

  // Runs the command with the given arguments, each quoted for the shell.
  RunResult run(const std::vector<std::string>& args) {
    // The path macro has to be a string literal, as it is joined to the quotes around it while
    // compiling. An argument must hold no single quote, since nothing escapes it here; every other
    // character reaches the command unchanged, the escape byte of the depth test among them.
    std::string command = "'" TALVORIC_RENDER_PATH "'";
    for (const auto& a : args) command += " '" + a + "'";
    command += " 2>'" + dir.file("stderr.txt") + "'";
    const int status = std::system(command.c_str());
    // The text is read before the file is removed, and it is removed before the caller can list
    // the folder: otherwise stderr.txt would show up in sorted_names() as something the command
    // had left.
    RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("stderr.txt")};
    std::remove(dir.file("stderr.txt").c_str());
    return r;
  }

  // Runs the command without a shell, so that arguments may hold any byte.
  RunResult run_direct(const std::vector<std::string>& args) {
    const std::string errors = dir.file("stderr.txt");
    // Fork and exec take the place of the shell, so each argument arrives byte for byte, line
    // feeds and invalid UTF-8 included.
    const pid_t pid = fork();
    if (pid == 0) {
      // The child leaves by _exit, which neither runs the test program's exit handlers nor flushes
      // its copied output buffers a second time. 126 and 127 follow the shell's habit for "could
      // not be run", and differ from the codes the tests expect of the command.
      if (freopen(errors.c_str(), "w", stderr) == nullptr) _exit(126);
      // execv wants pointers to non-const char and a null pointer at the end. The casts are
      // harmless because the strings are copied into the new program, and args outlives the call.
      std::vector<char*> argv{const_cast<char*>(TALVORIC_RENDER_PATH)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(TALVORIC_RENDER_PATH, argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("stderr.txt")};
    std::remove(errors.c_str());
    return r;
  }

  // Sorted, so that two listings can be compared with == whatever order the folder gives its
  // entries in.
  std::vector<std::string> sorted_names() {
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The picture the library itself renders for a project file.
BITMAP* render_in_process(const std::string& path, int w, int h) {
  // Gives nullptr when the project cannot be loaded; otherwise the caller owns the bitmap and has
  // to destroy it. The target only draws into the bitmap, which lives on after it.
  CA_LIST list;
  if (list.load(path.c_str()) != 0) return nullptr;
  BITMAP* bmp = create_bitmap_ex(32, w, h);
  CA_TARGET target(bmp);
  // A result other than 0 from the render stands for a picture without content here, and the empty
  // canvas takes its place. The size is the caller's, not the document's, so it has to be the one
  // the command will use.
  if (list.render_all(target, 0.0, nullptr, 250.0, nullptr, 250.0) != 0) draw_empty_canvas(bmp);
  return bmp;
}

// Compares pictures after loading them, not bytes. The format follows from the output's extension
// in any mix of capitals, which OUT.TGA and out.Bmp cover.
TEST_F(RenderCommand, EveryFormatHoldsTheRenderedPicture) {
  const std::string in = dir.write("p.mivo", project(24, 16, kTwoAttractors));
  BITMAP* expected = render_in_process(in, 24, 16);
  ASSERT_NE(expected, nullptr);
  for (const char* name : {"out.bmp", "out.pcx", "out.tga", "OUT.TGA", "out.Bmp"}) {
    SCOPED_TRACE(name);
    const RunResult r = run({in, dir.file(name)});
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    expect_same_picture(dir.file(name), expected);
  }
  destroy_bitmap(expected);
}

// Attractors of the kinds that prepare something for the picture's size, so
// that a band rendered on its own would show any preparation that depends
// on the band.
const std::vector<std::string> kPreparedAttractors = {
    "GLOBAL,ATTRACT,20,40,60,1.0",
    "POINT,ATTRACT,255,128,0,1.0,1.5,0.3,0.6,0.6",
    "CIRCLE,ATTRACT,0,255,255,1,1,0.5,0.5,0.3,0.1",
    "ELLIPSEP,ATTRACT,255,0,255,1,1,0.4,0.6,0.3,0.2,30,0.05",
    "HBAR,ATTRACT,255,255,0,1,1,0.7,0.2",
};

// Holds the command's files byte for byte to those the library's writer makes from a whole bitmap,
// so a seam between bands, a wrong header field or a wrong padding byte all show.
TEST_F(RenderCommand, BandsGiveTheLibrarysFilesOfTheWholePicture) {
  // Sizes of one band, of several (4096 wide: 64 rows a band), and widths
  // that need each amount of BMP row padding.
  const std::pair<int, int> sizes[] = {{4096, 130}, {301, 1000}, {1, 1}, {2, 5}, {203, 3}};
  // The extension picks the format for the command, the enum value picks it for the library's
  // writer; the two of a row must mean the same format.
  const struct {
    const char* ext;
    PICTURE_FORMAT format;
  } formats[] = {{"bmp", PICTURE_BMP}, {"pcx", PICTURE_PCX}, {"tga", PICTURE_TGA}};
  // At three bytes a pixel the widths cover every remainder of a row that BMP fills up to a
  // multiple of four: 4096 needs no padding, 301 (903 bytes) and 1 (3 bytes) need one byte, 2 (6
  // bytes) two, and 203 (609 bytes) three. At 4096 wide, 130 rows make two full bands of 64 and a
  // last one of 2.
  for (const auto& size : sizes) {
    const std::string in =
        dir.write("b.mivo", project(size.first, size.second, kPreparedAttractors));
    BITMAP* expected = render_in_process(in, size.first, size.second);
    ASSERT_NE(expected, nullptr);
    for (const auto& f : formats) {
      SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second << " " << f.ext);
      const std::string theirs = dir.file(std::string("lib.") + f.ext);
      ASSERT_EQ(library_write_picture(theirs, expected, f.format, nullptr), 0);
      const std::string ours = dir.file(std::string("ours.") + f.ext);
      const RunResult r = run({in, ours});
      ASSERT_EQ(r.exit_code, 0) << r.errors;
      const std::string want = dir.read(std::string("lib.") + f.ext);
      // If both reads came back empty they would compare equal, so the library's file must hold
      // something first. The comparison itself sits in EXPECT_TRUE, which keeps a mismatch from
      // printing two whole binary files.
      ASSERT_FALSE(want.empty());
      EXPECT_TRUE(dir.read(std::string("ours.") + f.ext) == want);
      // Both files go before the next round, so a run that wrote nothing could not pass with a
      // file left from an earlier size.
      std::remove(ours.c_str());
      std::remove(theirs.c_str());
    }
    destroy_bitmap(expected);
  }
}

TEST_F(RenderCommand, PngHoldsThePictureAndTheProjectsTexts) {
  // The check for the tool relies on the shell's exit status; without it the test is skipped, not
  // failed, as it has no other reader for the PNG's texts.
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  for (const auto& size : {std::pair<int, int>{301, 1000}, {7, 3}}) {
    SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second);
    const std::string in =
        dir.write("p.mivo", project(size.first, size.second, kPreparedAttractors));
    BITMAP* expected = render_in_process(in, size.first, size.second);
    const RunResult r = run({in, dir.file("p.png")});
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    // identify prints the format, then the two texts with a bar between them and no line end, so
    // id.txt can be compared whole. "Test" and "project" are the first two lines that project()
    // writes.
    ASSERT_EQ(std::system(("identify -format '%m %[Title]|%[Description]' '" + dir.file("p.png") +
                           "' >'" + dir.file("id.txt") + "'")
                              .c_str()),
              0);
    EXPECT_EQ(dir.read("id.txt"), "PNG Test|project");
    // The PNG is turned into an uncompressed BMP of full colour, without palette or alpha, so that
    // the same comparison as for the other formats can load it.
    ASSERT_EQ(std::system(("convert '" + dir.file("p.png") + "' -type TrueColor BMP3:'" +
                           dir.file("p.bmp") + "'")
                              .c_str()),
              0);
    expect_same_picture(dir.file("p.bmp"), expected);
    destroy_bitmap(expected);
  }
}

// Asks a second, independent reader for single pixels. Loading with the library that also wrote
// the file could hide a mistake both share, such as rows stored in the wrong order or an alpha
// channel that makes the picture transparent.
TEST_F(RenderCommand, ViewersSeeAnOpaqueUprightPicture) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  const std::string in = dir.write("p.mivo", project(24, 16, kTwoAttractors));
  BITMAP* expected = render_in_process(in, 24, 16);
  CA_TARGET t(expected);
  for (const char* name : {"v.bmp", "v.pcx", "v.tga"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(run({in, dir.file(name)}).exit_code, 0);
    for (const auto& xy : {std::pair<int, int>{7, 10}, {0, 0}, {23, 2}}) {
      // The reader prints the colour and whether the picture is opaque, for instance
      // "srgb(20,40,60) true". The corner and the two points off the centre land on other pixels
      // when the picture is mirrored or upside down, and -auto-orient applies an orientation
      // stored in the file as a viewer would.
      const std::string query = "convert '" + dir.file(name) +
                                "' -auto-orient -format '%[pixel:p{" + std::to_string(xy.first) +
                                "," + std::to_string(xy.second) + "}] %[opaque]' info: >'" +
                                dir.file("pixel.txt") + "'";
      ASSERT_EQ(std::system(query.c_str()), 0);
      const int c = t.get_rgb(xy.first, xy.second);
      char want[64];
      std::snprintf(want, sizeof want, "srgb(%d,%d,%d) true", colour_r(c), colour_g(c),
                    colour_b(c));
      EXPECT_EQ(dir.read("pixel.txt"), want) << "pixel " << xy.first << "," << xy.second;
    }
  }
  destroy_bitmap(expected);
}

// Checks 16-bit PNGs sample by sample against values computed from the attractors' sums, for a
// single output and for a batch, and then compares dithered 8-bit pictures with plain ones.
TEST_F(RenderCommand, DepthSixteenIsTheRuleOfTheSumsAndDitherStaysWithinALevel) {
  const std::string path = dir.write("p.mivo", project(60, 40, kTwoAttractors));
  CA_LIST list;
  ASSERT_EQ(list.load(path.c_str()), 0);
  // Nothing reads this raster afterwards. The render is run at the picture's size for what it
  // leaves in the list, which exact_sums then works from, so it has to come first and at the same
  // 60x40.
  CA_MEMORY_RASTER prepared(60, 40);
  ASSERT_EQ(list.render_all(prepared, 0.0, nullptr, 0.0, nullptr, 0.0), 0);
  const std::vector<unsigned> expected = deep_samples(exact_sums(list, 60, 40));

  ASSERT_EQ(run({path, dir.file("deep.png"), "--depth", "16"}).exit_code, 0);
  // In batch form the name comes from the project and the format is PNG unless told otherwise, so
  // p.mivo gives the p.png that the loop below reads.
  ASSERT_EQ(run({"--depth", "16", "--out-dir", dir.path, path}).exit_code, 0);
  for (const char* name : {"deep.png", "p.png"}) {
    SCOPED_TRACE(name);
    READ_PNG png;
    ASSERT_TRUE(read_png(dir.file(name), png));
    EXPECT_EQ(png.depth, 16);
    EXPECT_TRUE(png.samples == expected);
  }

  // --depth 8 is the default; --dither moves a channel up by one at most.
  ASSERT_EQ(run({path, dir.file("plain.png")}).exit_code, 0);
  ASSERT_EQ(run({path, dir.file("eight.png"), "--depth", "8"}).exit_code, 0);
  // The default and an explicit 8 must give the same bytes, not just the same pixels.
  EXPECT_TRUE(dir.read("plain.png") == dir.read("eight.png"));
  ASSERT_EQ(run({path, dir.file("dithered.png"), "--dither"}).exit_code, 0);
  READ_PNG plain, dithered;
  ASSERT_TRUE(read_png(dir.file("plain.png"), plain));
  ASSERT_TRUE(read_png(dir.file("dithered.png"), dithered));
  // The counting loop indexes both pictures with one index, so their lengths have to agree before
  // it starts.
  ASSERT_EQ(plain.samples.size(), dithered.samples.size());
  size_t up = 0, off = 0;
  for (size_t i = 0; i < plain.samples.size(); ++i) {
    // Each comparison adds 0 or 1, so the loop counts samples: up those raised by exactly one, off
    // those that are neither equal nor one higher. A plain 40 may become 40 or 41; 39 or 42 counts
    // as off.
    up += dithered.samples[i] == plain.samples[i] + 1;
    off += dithered.samples[i] != plain.samples[i] && dithered.samples[i] != plain.samples[i] + 1;
  }
  EXPECT_EQ(off, 0u);
  // Without this bound an option that did nothing would pass. With three samples a pixel, 60x40
  // makes 7200 samples, of which more than 720 have to be raised.
  EXPECT_GT(up, plain.samples.size() / 10);
  // Every 8-bit format dithers alike: the BMP holds the PNG's pixels.
  ASSERT_EQ(run({path, dir.file("dithered.bmp"), "--dither"}).exit_code, 0);
  BITMAP* bmp = load_bitmap(dir.file("dithered.bmp").c_str(), nullptr);
  ASSERT_NE(bmp, nullptr);
  size_t differing = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const int c = getpixel(bmp, x, y);
      // The channel is taken out by the depth the bitmap was loaded with, whatever the loader
      // chose. Samples 0 and 2 are the first and last of a pixel, which would differ if red and
      // blue were exchanged.
      differing += static_cast<unsigned>(getr_depth(bitmap_color_depth(bmp), c)) != dithered.at(x, y, 0) ||
                   static_cast<unsigned>(getb_depth(bitmap_color_depth(bmp), c)) != dithered.at(x, y, 2);
    }
  destroy_bitmap(bmp);
  EXPECT_EQ(differing, 0u);
}

// Each refusal is a mistake in the arguments: exit code 2, the reason, and the usage text. The
// reason is searched for as a part of stderr, so a case may give just its beginning.
TEST_F(RenderCommand, DepthOptionsThatCannotWorkAreRefused) {
  const std::string path = dir.write("p.mivo", project(8, 8, kTwoAttractors));
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{path, dir.file("x.bmp"), "--depth", "16"}, "--depth 16 needs a PNG picture; bmp keeps 8 bits"},
      {{path, dir.file("x.tga"), "--depth", "16"}, "--depth 16 needs a PNG picture; tga"},
      {{"--depth", "16", "--format", "pcx", "--out-dir", dir.path, path}, "--depth 16 needs a PNG picture; pcx"},
      {{path, dir.file("x.png"), "--depth", "12"}, "depth '12' is not 8 or 16"},
      // What a terminal would act on is shown escaped.
      {{path, dir.file("x.png"), "--depth", "1\x1b[2J6"}, "depth '1\\x1B[2J6' is not 8 or 16"},
      {{path, dir.file("x.png"), "--depth"}, "--depth needs 8 or 16"},
      {{path, dir.file("x.png"), "--depth", "16", "--dither"}, "--dither is for 8-bit pictures"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("usage:"), std::string::npos);
  }
  // Only the project is left. The command must refuse before it creates any output, temporary
  // files included.
  EXPECT_EQ(sorted_names(), (std::vector<std::string>{"p.mivo"}));
}

TEST_F(RenderCommand, SizeComesFromTheDocumentOrTheOptionWithinLimits) {
  // The expected sizes, worked out: 70000 and -7 in a document are brought into 1 to 4096. For
  // "fit 7" on 30x20 the longer side becomes 7 and the other 20 * 7 / 30 = 4.67, rounded to 5. For
  // "fit 256" on 1000x1 the short side would be 0.256 and is raised to 1. For "fit 4096" on 24x16
  // it is 2730.67, so 2731.
  struct Case {
    int doc_w, doc_h;
    std::string size;  // empty: no option
    int w, h;
  } cases[] = {
      {24, 16, "", 24, 16},
      {24, 16, "8x5", 8, 5},
      {24, 16, "8X5", 8, 5},
      {70000, 2, "", 4096, 2},
      {0, -7, "", 1, 1},
      {24, 16, "1x4096", 1, 4096},
      {24, 16, "4096x1", 4096, 1},
      // --fit: the project's proportions in the square, its longer side
      // the square's; the other rounded, at least 1.
      {24, 16, "fit 48", 48, 32},
      {16, 24, "fit 48", 32, 48},
      {30, 20, "fit 7", 7, 5},
      {1000, 1, "fit 256", 256, 1},
      {24, 16, "fit 4096", 4096, 2731},
      {70000, 0, "fit 64", 64, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.doc_w << "x" << c.doc_h << " --size " << c.size);
    const std::string in = dir.write("s.mivo", project(c.doc_w, c.doc_h, kTwoAttractors));
    std::vector<std::string> args = {in, dir.file("s.bmp")};
    // A text that starts with "fit " stands for --fit with the number after those four characters;
    // any other text that is not empty goes to --size as it is.
    if (c.size.rfind("fit ", 0) == 0) {
      args.insert(args.end(), {"--fit", c.size.substr(4)});
    } else if (!c.size.empty()) {
      args.insert(args.end(), {"--size", c.size});
    }
    const RunResult r = run(args);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    // The size is read from the written file, so it is the size a user would get, not one the
    // command merely reports.
    BITMAP* got = load_bitmap(dir.file("s.bmp").c_str(), nullptr);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->w, c.w);
    EXPECT_EQ(got->h, c.h);
    destroy_bitmap(got);
  }
}

// A document without attractors is still a success with a picture: the canvas that
// draw_empty_canvas makes at the same size.
TEST_F(RenderCommand, EmptyDocumentGivesTheEmptyCanvas) {
  // One band, and several (4096 wide: 64 rows a band) that the lines cross.
  for (const auto& size : {std::pair<int, int>{9, 7}, {4096, 130}}) {
    SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second);
    const std::string in = dir.write("e.mivo", project(size.first, size.second, {}));
    ASSERT_EQ(run({in, dir.file("e.pcx")}).exit_code, 0);
    BITMAP* expected = create_bitmap_ex(32, size.first, size.second);
    draw_empty_canvas(expected);
    ASSERT_EQ(library_write_picture(dir.file("lib.pcx"), expected, PICTURE_PCX, nullptr), 0);
    // The same guard as for the rendered files: two empty reads would count as equal.
    ASSERT_FALSE(dir.read("lib.pcx").empty());
    EXPECT_TRUE(dir.read("e.pcx") == dir.read("lib.pcx"));
    // The bytes hold the file to the library's writer; this holds it to the bitmap itself, which
    // would show a mistake that both writers make alike.
    expect_same_picture(dir.file("e.pcx"), expected);
    destroy_bitmap(expected);
  }
}

// Exit code 2 stands for arguments that make no sense, 1 for files that cannot be read or written.
// The paths that fail with 1 are named in a single line of stderr, so a script can pick out the
// file.
TEST_F(RenderCommand, FailuresSayWhichFileAndWriteNothing) {
  const std::string in = dir.write("p.mivo", project(4, 4, kTwoAttractors));
  const std::string bad = dir.write("bad.mivo", "only one line\n");
  // The folder has an extension the command knows, so its refusal has to come from what it is and
  // not from its name.
  std::filesystem::create_directory(dir.file("folder.bmp"));
  dir.write("old.bmp", "previous picture");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string named;  // a file the message must name; empty: none
  } cases[] = {
      {"no arguments", {}, 2, ""},
      {"one argument", {in}, 2, ""},
      {"too many", {in, dir.file("a.bmp"), dir.file("b.bmp")}, 2, ""},
      {"size without value", {in, dir.file("a.bmp"), "--size"}, 2, ""},
      {"size not a size", {in, dir.file("a.bmp"), "--size", "big"}, 2, ""},
      {"size half a size", {in, dir.file("a.bmp"), "--size", "5x"}, 2, ""},
      {"size with a unit", {in, dir.file("a.bmp"), "--size", "5x4px"}, 2, ""},
      // A side outside 1..4096 is refused, not clamped.
      {"size 0 wide", {in, dir.file("a.bmp"), "--size", "0x9"}, 2, ""},
      {"size 0 high", {in, dir.file("a.bmp"), "--size", "9x0"}, 2, ""},
      {"size negative", {in, dir.file("a.bmp"), "--size", "-3x2"}, 2, ""},
      {"size too wide", {in, dir.file("a.bmp"), "--size", "4097x2"}, 2, ""},
      {"size far too high", {in, dir.file("a.bmp"), "--size", "2x99999999999999999999"}, 2, ""},
      {"size with a sign", {in, dir.file("a.bmp"), "--size", "+5x4"}, 2, ""},
      {"size with a blank", {in, dir.file("a.bmp"), "--size", "5x 4"}, 2, ""},
      {"size in hexadecimal", {in, dir.file("a.bmp"), "--size", "0x10x5"}, 2, ""},
      {"fit without value", {in, dir.file("a.bmp"), "--fit"}, 2, ""},
      {"fit 0", {in, dir.file("a.bmp"), "--fit", "0"}, 2, ""},
      {"fit too big", {in, dir.file("a.bmp"), "--fit", "4097"}, 2, ""},
      {"fit not a number", {in, dir.file("a.bmp"), "--fit", "big"}, 2, ""},
      {"fit and size", {in, dir.file("a.bmp"), "--fit", "9", "--size", "4x4"}, 2, ""},
      {"size and fit", {in, dir.file("a.bmp"), "--size", "4x4", "--fit", "9"}, 2, ""},
      {"unknown option", {in, dir.file("a.bmp"), "--fast"}, 2, ""},
      {"missing project", {dir.file("none.mivo"), dir.file("a.bmp")}, 1, "none.mivo"},
      {"unreadable project", {bad, dir.file("a.bmp")}, 1, "bad.mivo"},
      {"project is a folder", {dir.path, dir.file("a.bmp")}, 1, dir.path},
      {"unknown extension", {in, dir.file("a.gif")}, 1, "a.gif"},
      {"no extension", {in, dir.file("picture")}, 1, "picture"},
      {"output folder missing", {in, dir.file("no/such/a.tga")}, 1, "a.tga"},
      {"output is a folder", {in, dir.file("folder.bmp")}, 1, "folder.bmp"},
  };
  // Listed after the last file of the set-up is made. Each case is measured against this list, so
  // a leftover from one case would also fail those that follow.
  const std::vector<std::string> before = sorted_names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_FALSE(r.errors.empty());
    if (!c.named.empty()) {
      EXPECT_NE(r.errors.find(c.named), std::string::npos) << r.errors;
      EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    }
    EXPECT_EQ(sorted_names(), before);
  }
  EXPECT_EQ(dir.read("old.bmp"), "previous picture");
}

// A size that cannot be made is refused with what was wrong, before the
// project is read: nothing is clamped.
TEST_F(RenderCommand, ASizeOutOfRangeIsNamedWithTheLimits) {
  const std::string in = dir.write("p.mivo", project(4, 4, kTwoAttractors));
  const struct {
    std::vector<std::string> option;
    std::string reason;
  } cases[] = {
      {{"--size", "0x9"}, "size '0x9' is not WIDTHxHEIGHT (each side a whole number from 1 to 4096)"},
      {{"--size", "-3x2"}, "size '-3x2' is not WIDTHxHEIGHT (each side a whole number from 1 to 4096)"},
      {{"--size", "4097x4096"},
       "size '4097x4096' is not WIDTHxHEIGHT (each side a whole number from 1 to 4096)"},
      {{"--fit", "0"}, "--fit '0' is not a whole number from 1 to 4096"},
      {{"--fit", "5000"}, "--fit '5000' is not a whole number from 1 to 4096"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {in, dir.file("a.png")};
    args.insert(args.end(), c.option.begin(), c.option.end());
    const RunResult r = run(args);
    EXPECT_EQ(r.exit_code, 2);
    // The first line is compared whole, so the refused text and the limits must both be there word
    // for word. The usage text follows on later lines and is looked for separately.
    EXPECT_EQ(r.errors.substr(0, r.errors.find('\n')), "talvoric-render: " + c.reason);
    EXPECT_NE(r.errors.find("usage: talvoric-render"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("a.png")));
}

// A line that cannot be drawn at the picture's size is left out as the
// editor leaves it out, and named; the others are drawn and written.
TEST_F(RenderCommand, LinesThatCannotBeDrawnAreNamed) {
  // Its table would need more outline samples than a table may have at
  // 640x480, but not at 64x48.
  const std::string huge = "ELLIPSE, ATTRACT, 255, 255, 255, 1, 1, 0.5, 0.5, 200, 200, 0, 30";
  // A polynomial band that needs more columns than a band may have at
  // 640x480, but not at 64x48.
  const std::string wide =
      "POLYNOMIAL, ATTRACT, 255, 255, 255, 1, 1, 0.5, 0.5, 0.125, 0, 200, TOCURVE, 2, 1, 0, 0";
  // The names count lines from 1 and join neighbours: with undrawable lines at 1, 3 and 4 of four
  // the message says "1, 3-4 of 4". The blank at the end of each expected text keeps "of 3" from
  // also matching "of 30".
  const struct {
    int w, h;
    std::vector<std::string> lines;
    const char* named;  // empty: no message
  } cases[] = {
      {640, 480, {kTwoAttractors[0], huge, kTwoAttractors[1]}, "attractor 2 of 3 "},
      {640, 480, {huge, kTwoAttractors[1], huge, huge}, "attractors 1, 3-4 of 4 "},
      {64, 48, {kTwoAttractors[0], huge, kTwoAttractors[1]}, ""},
      {640, 480, {wide, kTwoAttractors[0], huge}, "attractors 1, 3 of 3 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " " << c.named);
    const std::string in = dir.write("p.mivo", project(c.w, c.h, c.lines));
    BITMAP* expected = render_in_process(in, c.w, c.h);
    ASSERT_NE(expected, nullptr);
    const RunResult r = run({in, dir.file("out.bmp")});
    // Leaving out a line is no failure: the exit code stays 0 and the picture is written, with one
    // line on stderr to tell of it.
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    expect_same_picture(dir.file("out.bmp"), expected);
    destroy_bitmap(expected);
    // At 64x48 the same line can be drawn, and then stderr has to be quite empty. The checks below
    // are for the cases with a message, which are all 640x480.
    if (*c.named == '\0') {
      EXPECT_EQ(r.errors, "");
      continue;
    }
    EXPECT_NE(r.errors.find("p.mivo: "), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find(c.named), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("640x480"), std::string::npos) << r.errors;
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
  }
  // The picture is that of the project without the line.
  const std::string with = dir.write("p.mivo", project(640, 480, cases[0].lines));
  // In the loop both pictures come from a project with the undrawable line, so an effect it had on
  // both would go unseen. Here the expected picture comes from a project that never held the line.
  ASSERT_EQ(run({with, dir.file("out.bmp")}).exit_code, 0);
  const std::string without = dir.write("q.mivo", project(640, 480, kTwoAttractors));
  BITMAP* expected = render_in_process(without, 640, 480);
  ASSERT_NE(expected, nullptr);
  expect_same_picture(dir.file("out.bmp"), expected);
  destroy_bitmap(expected);
}

// A FIFO named as the project must be refused at once, not wait forever for
// a writer; the command runs under a time limit so a hang fails the test.
TEST_F(RenderCommand, AFifoAsProjectIsRefusedAtOnce) {
  // Opening a FIFO for reading normally blocks until someone opens it for writing, which nobody
  // does here. Its name is that of an ordinary project, so only the kind of file can give it away.
  const std::string fifo = dir.file("p.mivo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string command = "timeout 30 '" TALVORIC_RENDER_PATH "' '" + fifo + "' '" +
                              dir.file("out.bmp") + "' 2>'" + dir.file("stderr.txt") + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);  // 124 would be the time limit
  EXPECT_NE(dir.read("stderr.txt").find("p.mivo: not a regular file"), std::string::npos)
      << dir.read("stderr.txt");
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.bmp")));
}

// Of five projects two can be written: one is broken, one is missing, and other/A.mivo would give
// the same A picture as the first project. The first keeps the name, the later one is refused by
// name, and the run goes on to the end with exit code 1.
TEST_F(RenderCommand, ManyProjectsIntoOneFolderEachFailureNamed) {
  const std::string a = dir.write("A.mivo", project(31, 9, kPreparedAttractors));
  const std::string b = dir.write("B.project.mivo", project(5, 12, kTwoAttractors));
  const std::string bad = dir.write("bad.mivo", "only one line\n");
  std::filesystem::create_directory(dir.file("out"));
  std::filesystem::create_directory(dir.file("other"));
  const std::string twin = dir.write("other/A.mivo", project(3, 3, kTwoAttractors));
  struct Case {
    std::vector<std::string> format;  // the option, or nothing for the default
    const char* ext;
  } cases[] = {{{}, "png"}, {{"--format", "bmp"}, "bmp"}, {{"--format", "TGA"}, "tga"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    std::vector<std::string> args = c.format;
    args.insert(args.end(), {"--out-dir", dir.file("out"), a, bad, dir.file("none.mivo"), b, twin});
    const RunResult r = run(args);
    EXPECT_EQ(r.exit_code, 1) << r.errors;
    for (const char* named : {"bad.mivo", "none.mivo", "other/A.mivo"})
      EXPECT_NE(r.errors.find(named), std::string::npos) << named << " in " << r.errors;
    EXPECT_NE(r.errors.find("2 of 5 pictures written"), std::string::npos) << r.errors;

    std::vector<std::string> written;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("out")))
      written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    // Only the last extension is replaced, so B.project.mivo becomes "B.project.png" and not
    // "B.png". The exact list also shows that the failed projects left nothing in the folder.
    EXPECT_EQ(written, (std::vector<std::string>{std::string("A.") + c.ext,
                                                 std::string("B.project.") + c.ext}));
    if (std::string(c.ext) != "png") {
      // The first project is 31x9 and its twin 3x3, so a twin that had replaced the picture would
      // already differ in size.
      BITMAP* expected = render_in_process(a, 31, 9);
      expect_same_picture(dir.file("out/A.") + c.ext, expected);
      destroy_bitmap(expected);
      expected = render_in_process(b, 5, 12);
      expect_same_picture(dir.file("out/B.project.") + c.ext, expected);
      destroy_bitmap(expected);
    } else if (std::system("command -v convert >/dev/null 2>&1") == 0) {
      ASSERT_EQ(std::system(("convert '" + dir.file("out/A.png") + "' -type TrueColor BMP3:'" +
                             dir.file("a.bmp") + "'")
                                .c_str()),
                0);
      BITMAP* expected = render_in_process(a, 31, 9);
      expect_same_picture(dir.file("a.bmp"), expected);
      destroy_bitmap(expected);
    }
    // The next format starts with an empty folder, since the list of written names must hold that
    // format's files and no others.
    std::filesystem::remove_all(dir.file("out"));
    std::filesystem::create_directory(dir.file("out"));
  }

  // All well: exit 0, and the size option holds for every file.
  const RunResult r = run({"--size", "6x4", "--format", "bmp", "--out-dir", dir.file("out"), a, b});
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.errors.find("2 of 2 pictures written"), std::string::npos) << r.errors;
  for (const char* name : {"out/A.bmp", "out/B.project.bmp"}) {
    BITMAP* got = load_bitmap(dir.file(name).c_str(), nullptr);
    ASSERT_NE(got, nullptr) << name;
    EXPECT_EQ(got->w, 6);
    EXPECT_EQ(got->h, 4);
    destroy_bitmap(got);
  }
}

// Arguments that contradict each other or lack a value end with 2, whereas a folder that is
// missing or is a file is only found out on the disk and ends with 1. In every case the project
// stays the only entry.
TEST_F(RenderCommand, BatchArgumentsThatCannotWork) {
  const std::string a = dir.write("A.mivo", project(4, 4, kTwoAttractors));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {"format without a folder", {"--format", "png", a, dir.file("x.png")}, 2},
      {"unknown format", {"--format", "gif", "--out-dir", dir.path, a}, 2},
      {"format without value", {"--out-dir", dir.path, a, "--format"}, 2},
      {"folder without projects", {"--out-dir", dir.path}, 2},
      {"folder without value", {a, "--out-dir"}, 2},
      {"folder missing", {"--out-dir", dir.file("nowhere"), a}, 1},
      {"folder is a file", {"--out-dir", a, a}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.exit_code, c.code) << r.errors;
    EXPECT_FALSE(r.errors.empty());
    EXPECT_EQ(sorted_names(), std::vector<std::string>{"A.mivo"});
  }
}

TEST_F(RenderCommand, HelpAndVersionOnStandardOutput) {
  struct Case {
    const char* option;
    std::vector<std::string> wanted;
  } cases[] = {
      {"--help", {"usage: talvoric-render PROJECT.mivo OUTPUT", "--out-dir DIR", "--format FMT",
                  "--size WxH", "--version", "png"}},
      {"-h", {"usage: talvoric-render"}},
      {"--version", {"talvoric-render (Talvoric) " TALVORIC_VERSION "\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // Both streams go to files of their own, as run() keeps stderr alone. Help and version are
    // answers and not errors, so all of it has to be in the first file and the second stays empty.
    const std::string command = "'" TALVORIC_RENDER_PATH "' " + std::string(c.option) + " >'" +
                                dir.file("out.txt") + "' 2>'" + dir.file("err.txt") + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string out = dir.read("out.txt");
    for (const std::string& w : c.wanted) EXPECT_NE(out.find(w), std::string::npos) << out;
    EXPECT_EQ(dir.read("err.txt"), "");
  }
}

TEST_F(RenderCommand, OneProgressLinePerFileOnATerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  const std::string a = dir.write("A.mivo", project(40, 30, kTwoAttractors));
  const std::string b = dir.write("B.mivo", project(40, 30, kTwoAttractors));
  std::filesystem::create_directory(dir.file("out"));
  // script(1) gives the command a terminal and keeps what it printed there.
  const std::string inner = "'" TALVORIC_RENDER_PATH "' --out-dir '" + dir.file("out") + "' '" +
                            a + "' '" + dir.file("none.mivo") + "' '" + b + "'";
  const std::string command = "script -qec \"" + inner + "\" '" + dir.file("typescript") +
                              "' >/dev/null 2>&1 </dev/null";
  // With -e, script passes on the exit code of the command, and that is not 0 here because
  // none.mivo is missing. So only -1, which means that no shell could be started, counts as a
  // failure.
  ASSERT_NE(std::system(command.c_str()), -1) << "script could not be started";
  std::string shown = dir.read("typescript");
  // The terminal turned each line end into "\r\n".
  for (size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.erase(at, 1);
  // The lines as a terminal leaves them: each carriage return starts over.
  std::vector<std::string> lines;
  std::string line;
  for (char ch : shown) {
    // "50%\r100%\n" leaves the single line "100%", as on a screen. The carriage return of each
    // line end had to be removed before this loop, or it would clear every line just before it was
    // stored.
    if (ch == '\r') {
      line.clear();
    } else if (ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  // The header and trailer lines script(1) writes itself do not name our files.
  std::vector<std::string> ours;
  for (const std::string& l : lines)
    if (l.rfind("talvoric-render:", 0) == 0) ours.push_back(l);
  // One line for each of the three projects, the missing one included, and one for the summary.
  // More lines would mean that an update of the progress had ended with a line feed instead of a
  // carriage return.
  ASSERT_EQ(ours.size(), 4u) << shown;
  EXPECT_NE(ours[0].find("out/A.png"), std::string::npos) << ours[0];
  EXPECT_NE(ours[0].find("100%"), std::string::npos) << ours[0];
  EXPECT_NE(ours[1].find("none.mivo"), std::string::npos) << ours[1];
  EXPECT_NE(ours[2].find("out/B.png"), std::string::npos) << ours[2];
  EXPECT_NE(ours[3].find("2 of 3 pictures written; failed:"), std::string::npos) << ours[3];
}

// What a terminal shows of the progress: every percentage the command drew,
// in order, from the typescript script(1) kept.
std::vector<int> drawn_percentages(const std::string& typescript) {
  std::vector<int> found;
  for (size_t at = typescript.find('%'); at != std::string::npos;
       at = typescript.find('%', at + 1)) {
    // Walks back from the percent sign over the digits before it, so " 12% 100%" gives 12 and 100.
    // A sign with no digit before it is passed over, and a value drawn twice is kept twice, since
    // the caller checks the order of all updates.
    size_t digits = at;
    while (digits > 0 && typescript[digits - 1] >= '0' && typescript[digits - 1] <= '9') --digits;
    if (digits == at) continue;
    found.push_back(std::stoi(typescript.substr(digits, at - digits)));
  }
  return found;
}

// On a terminal the progress line only climbs, stays within 0..100 and ends
// at 100, in both forms (the single render shows it once it has taken half
// a second, so a quick machine may show none there).
TEST_F(RenderCommand, TheProgressLineOnlyClimbsToAHundred) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  std::vector<std::string> lines;
  for (int i = 0; i < 6; ++i)
    lines.push_back("POINTE,ATTRACT,9,9,9,0.1,0.5,0.5,0.5,0.9,0.9," + std::to_string(i * 30));
  const std::string in = dir.write("p.mivo", project(1024, 1024, lines));
  std::filesystem::create_directory(dir.file("out"));
  const std::string forms[] = {
      "'" TALVORIC_RENDER_PATH "' --out-dir '" + dir.file("out") + "' '" + in + "'",
      "'" TALVORIC_RENDER_PATH "' '" + in + "' '" + dir.file("single.bmp") + "'",
  };
  for (const std::string& inner : forms) {
    SCOPED_TRACE(inner);
    const std::string command = "script -qec \"" + inner + "\" '" + dir.file("typescript") +
                                "' >/dev/null 2>&1 </dev/null";
    ASSERT_NE(std::system(command.c_str()), -1) << "script could not be started";
    const std::vector<int> shown = drawn_percentages(dir.read("typescript"));
    // The form is told from the command text itself. Only the batch has to show the line from the
    // start, so only there are two values and a first value of 0 required.
    const bool batch = inner.find("--out-dir") != std::string::npos;
    if (batch) {
      ASSERT_GE(shown.size(), 2u) << dir.read("typescript");
    }
    // A single render that was quick enough draws nothing, and front() and back() must not be
    // called on an empty vector.
    if (shown.empty()) continue;
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_GE(shown[i], 0);
      EXPECT_LE(shown[i], 100);
      // Equal neighbours are allowed, as the line may be drawn again before the next whole
      // percent. Only a step back fails.
      if (i > 0) {
        EXPECT_GE(shown[i], shown[i - 1]) << "at update " << i;
      }
    }
    EXPECT_EQ(shown.back(), 100);
    if (batch) {
      EXPECT_EQ(shown.front(), 0);
    }
  }
}

// An interrupted render must exit by itself, leave the earlier picture untouched and take its
// temporary file away with it.
TEST_F(RenderCommand, InterruptLeavesNoFile) {
  // Heavy enough to be still rendering when the signal comes, even in an
  // optimised build.
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i)
    lines.push_back("POINTE,ATTRACT,9,9,9,0.1,0.5,0.5,0.5,0.9,0.9," + std::to_string(i));
  const std::string in = dir.write("slow.mivo", project(4096, 4096, lines));
  const std::string out = dir.file("slow.tga");
  dir.write("slow.tga", "previous picture");

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child's messages go nowhere: this test looks only at the exit code and the files.
    if (freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    execl(TALVORIC_RENDER_PATH, TALVORIC_RENDER_PATH, in.c_str(), out.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Before the handler is there, SIGINT would end the process by default, and the check for a
  // normal exit below would fail for the wrong reason.
  ASSERT_TRUE(wait_for_handler(pid, SIGINT));
  // The handler may be in place before the render begins, so this pause lets the command get into
  // the picture before the signal comes.
  usleep(700 * 1000);
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // 130 is 128 + 2, the code shells give for an end by SIGINT. It is an exit code here and not a
  // death by signal, so the command had the chance to clean up.
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(dir.read("slow.tga"), "previous picture");
  EXPECT_EQ(sorted_names(), (std::vector<std::string>{"slow.mivo", "slow.tga"}));
}

// Three projects in a row, with the interrupt during the second: the first picture stays, the
// second leaves nothing, and the third is never begun.
TEST_F(RenderCommand, InterruptedBatchKeepsTheFinishedPictures) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i)
    lines.push_back("POINTE,ATTRACT,9,9,9,0.1,0.5,0.5,0.5,0.9,0.9," + std::to_string(i));
  const std::string quick = dir.write("quick.mivo", project(8, 8, kTwoAttractors));
  const std::string slow = dir.write("slow.mivo", project(4096, 4096, lines));
  const std::string after = dir.write("after.mivo", project(8, 8, kTwoAttractors));
  std::filesystem::create_directory(dir.file("out"));
  const std::string out = dir.file("out");

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    execl(TALVORIC_RENDER_PATH, TALVORIC_RENDER_PATH, "--format", "bmp", "--out-dir",
          out.c_str(), quick.c_str(), slow.c_str(), after.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Once the first picture is there the second is being rendered.
  for (int i = 0; i < 400 && !std::filesystem::exists(dir.file("out/quick.bmp")); ++i)
    usleep(25 * 1000);
  ASSERT_TRUE(wait_for_handler(pid, SIGINT));
  usleep(200 * 1000);
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  std::vector<std::string> written;
  for (const auto& e : std::filesystem::directory_iterator(out))
    written.push_back(e.path().filename().string());
  // An exact list: neither a part of the slow picture, under its own or a temporary name, nor the
  // picture of the project after it may be there.
  EXPECT_EQ(written, std::vector<std::string>{"quick.bmp"});
  BITMAP* expected = render_in_process(quick, 8, 8);
  expect_same_picture(dir.file("out/quick.bmp"), expected);
  destroy_bitmap(expected);
}

// The picture may never replace the project it comes from: the same name,
// a symbolic or a hard link to it, or a batch whose project has the picture's
// name. The project stays as it was; other projects are still written.
TEST_F(RenderCommand, AnOutputThatIsTheProjectIsRefused) {
  const std::string bytes = project(6, 4, kTwoAttractors);
  std::filesystem::create_directory(dir.file("d"));
  // A project with a picture's name: in a batch into its own folder its output would be d/x.png
  // again, the very file being read.
  const std::string in = dir.write("d/x.png", bytes);
  const std::string bmp_in = dir.write("y.bmp", bytes);
  std::filesystem::create_symlink(dir.file("y.bmp"), dir.file("link.bmp"));
  // A hard link shares the file but not the path, and no link can be followed from one name to the
  // other. Comparing names, even resolved ones, would not find it; the identity of the file has to
  // be compared.
  ASSERT_EQ(link(bmp_in.c_str(), dir.file("hard.tga").c_str()), 0);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {"the same name", {bmp_in, bmp_in}, "y.bmp"},
      {"the same file by another path", {bmp_in, dir.path + "/./y.bmp"}, "y.bmp"},
      {"a symbolic link to it", {bmp_in, dir.file("link.bmp")}, "link.bmp"},
      {"a hard link to it", {bmp_in, dir.file("hard.tga")}, "hard.tga"},
      {"a link given as the project", {dir.file("link.bmp"), bmp_in}, "y.bmp"},
      {"its picture in a batch", {"--out-dir", dir.file("d"), in}, "d/x.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = run(c.args);
    EXPECT_EQ(r.exit_code, 1) << r.errors;
    // The message names the output as it was given, so for a link it is the link's name and not
    // that of the file behind it.
    EXPECT_NE(r.errors.find(c.named + ": is the project file"), std::string::npos) << r.errors;
    EXPECT_EQ(dir.read("y.bmp"), bytes);
    EXPECT_EQ(dir.read("d/x.png"), bytes);
  }
  // The link itself must remain. A picture written elsewhere and renamed over it would put an
  // ordinary file in its place, even though the project's bytes stayed the same.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.bmp")));

  // In a batch the other projects are still written.
  const std::string other = dir.write("other.mivo", bytes);
  const RunResult r = run({"--out-dir", dir.file("d"), in, other});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.errors.find("1 of 2 pictures written"), std::string::npos) << r.errors;
  EXPECT_EQ(dir.read("d/x.png"), bytes);
  EXPECT_TRUE(std::filesystem::exists(dir.file("d/other.png")));
}

// A write that fails part-way names the system's reason, and the PNG
// library says nothing of its own on stderr.
TEST_F(RenderCommand, AFailedWriteSaysWhy) {
  const std::string in = dir.write("big.mivo", project(400, 300, kPreparedAttractors));
  dir.write("old.png", "previous picture");
  for (const char* name : {"old.png", "new.png", "new.bmp", "new.pcx", "new.tga"}) {
    SCOPED_TRACE(name);
    RunResult r;
    {
      // The limit lives in a block of its own around the run, so it has ended before the test goes
      // on to compare and list files.
      FileSizeLimit limit(3000);  // the child inherits it, as a nearly full disk
      r = run({in, dir.file(name)});
    }
    EXPECT_EQ(r.exit_code, 1);
    // The line end follows the system's reason at once, so nothing else may be added to the
    // message. The text comes from strerror, as its wording depends on the system.
    EXPECT_NE(r.errors.find(std::string(name) + ": cannot write the picture: " +
                            std::strerror(EFBIG) + "\n"),
              std::string::npos)
        << r.errors;
    EXPECT_EQ(r.errors.find("libpng"), std::string::npos) << r.errors;
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
  }
  EXPECT_EQ(dir.read("old.png"), "previous picture");
  // No new picture, not even a part of one, and no temporary file is left after any of the five
  // runs.
  EXPECT_EQ(sorted_names(), (std::vector<std::string>{"big.mivo", "old.png"}));
}

// A full disk with nobody left to read stderr: the failure cannot be told,
// but the temporary picture must not stay behind to fill the disk, and the
// run ends with its exit code rather than by SIGPIPE.
TEST_F(RenderCommand, AFailedWriteWithStderrGoneLeavesNothing) {
  const std::string in = dir.write("big.mivo", project(400, 300, kPreparedAttractors));
  for (const char* name : {"new.png", "new.bmp"}) {
    SCOPED_TRACE(name);
    const std::string out = dir.file(name);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipe_fds[0]);  // the reader is gone before anything is written
      if (dup2(pipe_fds[1], STDERR_FILENO) < 0) _exit(126);
      // An ignored signal stays ignored across exec. Without this the first write past the limit
      // would end the process by SIGXFSZ; with it the write fails with EFBIG and the command can
      // deal with it.
      signal(SIGXFSZ, SIG_IGN);
      // SIGPIPE gets its default action back, in case the test itself was started with it ignored.
      // That way the command has to guard against it by its own means, or be ended by it.
      signal(SIGPIPE, SIG_DFL);
      rlimit limit{3000, 3000};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      execl(TALVORIC_RENDER_PATH, TALVORIC_RENDER_PATH, in.c_str(), out.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent's copies have to be closed as well: as long as any process holds the read end,
    // writing to the pipe succeeds instead of failing.
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(sorted_names(), (std::vector<std::string>{"big.mivo"}));
  }
}

// A project that would take for ever to read: a terabyte of nothing (a
// sparse file, which takes no room on the disk) after its header, which the
// reader goes through looking for the end of the first attractor line.
std::string endless_project(TempDir& dir, const std::string& name) {
  // The header is complete and gives a small size, 64x48, so it is only the reading of what
  // follows that takes long.
  const std::string path = dir.write(name, kBom + "Endless\r\nproject\r\n64\r\n48\r\n");
  // The shift needs off_t: 1 << 40 would overflow an int. The check is an EXPECT because ASSERT
  // returns without a value and cannot stand in a function that returns a string.
  EXPECT_EQ(truncate(path.c_str(), off_t{1} << 40), 0);
  return path;
}

// Ctrl+C and SIGTERM stop the reading of a project, however long it is.
TEST_F(RenderCommand, ASignalStopsTheReadingOfAHugeProject) {
  const std::string in = endless_project(dir, "endless.mivo");
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    const std::string errors = dir.file("stderr.txt");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Here stderr is kept in a file, since the message about the interruption is part of what is
      // checked.
      if (freopen(errors.c_str(), "w", stderr) == nullptr) _exit(126);
      execl(TALVORIC_RENDER_PATH, TALVORIC_RENDER_PATH, in.c_str(), dir.file("out.png").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_TRUE(wait_for_handler(pid, sig));
    usleep(200 * 1000);  // into the reading
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // Both signals give 130, SIGTERM too, so the code means "interrupted" and does not tell which
    // signal it was.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string said = dir.read("stderr.txt");
    EXPECT_NE(said.find("out.png: interrupted; nothing written"), std::string::npos) << said;
    // Removed before the folder is listed, and so that the next signal starts with no message from
    // this one.
    std::remove(errors.c_str());
    EXPECT_EQ(sorted_names(), (std::vector<std::string>{"endless.mivo"}));
  }
}

// An output name longer than its folder takes is refused before anything is
// read or rendered (the projects here would take for ever to read), in
// batch mode as well.
TEST_F(RenderCommand, AnOverlongOutputNameIsRefusedFirst) {
  const std::string in = endless_project(dir, "endless.mivo");
  // 252 letters and the four of ".png" make 256 bytes, one more than the 255 that common Linux
  // file systems take for a name.
  const std::string long_name = std::string(252, 'n') + ".png";  // 256 bytes
  RunResult r = run_direct({in, dir.file(long_name)});
  EXPECT_EQ(r.exit_code, 1);
  const std::string too_long = std::strerror(ENAMETOOLONG);
  EXPECT_NE(r.errors.find(": cannot write the picture: " + too_long), std::string::npos)
      << r.errors;

  // NAME.m renders as NAME.png: 252 letters make a name of 256 bytes.
  const std::string stem(252, 'p');
  // The project's own name has 254 bytes and still fits; only the longer extension of the picture
  // goes over the limit. Renaming keeps the huge sparse file, so a command that read it before
  // checking the name would not come back.
  std::filesystem::rename(in, dir.file(stem + ".m"));
  std::filesystem::create_directory(dir.file("out"));
  r = run_direct({"--out-dir", dir.file("out"), dir.file(stem + ".m")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.errors.find(std::strerror(ENAMETOOLONG)), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("0 of 1 pictures written"), std::string::npos) << r.errors;
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("out")));
}

TEST_F(RenderCommand, ASameNamedProjectIsWrittenWhenTheFirstFailed) {
  std::filesystem::create_directory(dir.file("out"));
  std::filesystem::create_directory(dir.file("broken"));
  const std::string bad = dir.write("broken/A.mivo", "only one line\n");
  const std::string good = dir.write("A.mivo", project(5, 3, kTwoAttractors));
  // The order matters: the broken project comes first and would have the same output name, A.bmp.
  // As it wrote nothing, the name is still free and the second project must not be refused as a
  // duplicate.
  const RunResult r = run({"--format", "bmp", "--out-dir", dir.file("out"), bad, good});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.errors.find("already written"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("1 of 2 pictures written; failed: " + bad), std::string::npos)
      << r.errors;
  BITMAP* expected = render_in_process(good, 5, 3);
  expect_same_picture(dir.file("out/A.bmp"), expected);
  destroy_bitmap(expected);
}

TEST_F(RenderCommand, NamesWithControlCharactersAreShownEscaped) {
  std::filesystem::create_directory(dir.file("out"));
  const std::string good = dir.write("fine.mivo", project(3, 3, kTwoAttractors));
  // Holds an escape sequence, a carriage return, a line feed, DEL, a control character written as
  // two bytes of UTF-8 (C2 9B) and a byte that is not valid UTF-8. No such file is made, so its
  // name appears in the message about the missing project and once more in the summary.
  const std::string strange = "\x1b[31mred\rline\nbreak\x7f\xc2\x9b\xff.mivo";
  const RunResult r = run_direct({"--out-dir", dir.file("out"), dir.file(strange), good});
  EXPECT_EQ(r.exit_code, 1);
  const std::string shown = "\\x1B[31mred\\x0Dline\\x0Abreak\\x7F\\xC2\\x9B\\xFF.mivo";
  EXPECT_NE(r.errors.find(shown + ": "), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("failed: " + dir.path + "/" + shown + "\n"), std::string::npos)
      << r.errors;
  // Looks at every byte, so a control character that slipped through anywhere in the output fails,
  // and not only one in the two expected places.
  for (char c : r.errors) {
    const unsigned char u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u == '\n' || (u >= 0x20 && u < 0x7F)) << "byte " << int(u) << " in " << r.errors;
  }
  // One line for the failure and one for the summary. A line feed of the name printed as it is
  // would make more.
  EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 2) << r.errors;

  // Letters of other scripts are not control characters: they stay.
  const RunResult r2 = run_direct({dir.file("gr\xc3\xbcn-\xe2\x82\xac.mivo"), dir.file("x.bmp")});
  EXPECT_NE(r2.errors.find("gr\xc3\xbcn-\xe2\x82\xac.mivo: "), std::string::npos) << r2.errors;
}

TEST_F(RenderCommand, HangUpAndTerminateLeaveNoFileEither) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i)
    lines.push_back("POINTE,ATTRACT,9,9,9,0.1,0.5,0.5,0.5,0.9,0.9," + std::to_string(i));
  const std::string in = dir.write("slow.mivo", project(4096, 4096, lines));
  const std::string out = dir.file("slow.png");
  // The earlier picture is written again for each signal, so the second round does not depend on
  // what the first one left.
  for (int signal_number : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal_number));
    dir.write("slow.png", "previous picture");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
      execl(TALVORIC_RENDER_PATH, TALVORIC_RENDER_PATH, in.c_str(), out.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Once its temporary file is there, the picture is being made.
    for (int i = 0; i < 400 && dir.names().size() < 3; ++i) usleep(25 * 1000);
    // The project, the earlier picture and a third name, the temporary file, show that writing has
    // begun. With the handler in place as well, the signal can be sent without a further pause.
    ASSERT_TRUE(wait_for_handler(pid, signal_number));
    kill(pid, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(dir.read("slow.png"), "previous picture");
    // The third name is gone again, and the earlier picture was never opened for writing: its text
    // is still the old one.
    EXPECT_EQ(sorted_names(), (std::vector<std::string>{"slow.mivo", "slow.png"}));
  }
}

}  // namespace
