// GRADIENT_GEN against the document it is built on: the same pixels as a
// CA_LIST render, refusals that change nothing, and files that are either
// written whole or left as they were.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <talvoric/gradient_gen.h>

#include "document/ca_list.h"
#include "document/ca_memory_raster.h"
#include "document/empty_canvas.h"
#include "tests/deep_pixels.h"
#include "tests/document/file_size_limit.h"
#include "tests/temp_dir.h"

namespace {

// Each test builds a GRADIENT_GEN from text lines and a size, renders it or writes it to a file,
// and compares the result with a reference as packed R, G, B bytes. The reference is a separate
// CA_LIST render of the same lines, or the empty canvas where no picture can be made. Files are
// decoded back into the same byte form, so one vector comparison covers memory, PNG and BMP. A
// generator takes lines and sizes first and is judged only when asked to render or write, which is
// why most refusals show up there rather than in the setters.
typedef std::vector<unsigned char> RGB;

// The pixels of a memory raster as R, G, B bytes, the form render_rgb fills.
RGB bytes_of(const CA_MEMORY_RASTER& raster) {
  // Each pixel is an int with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the casts
  // keep the low eight bits of each shift. 0xFF8000 becomes 255, 128, 0.
  RGB out;
  for (int p : raster.pixels()) {
    out.push_back(static_cast<unsigned char>(p >> 16));
    out.push_back(static_cast<unsigned char>(p >> 8));
    out.push_back(static_cast<unsigned char>(p));
  }
  return out;
}

// Tests pick entries by index, for example [1] for the POINT line, [8] for the ELLIPSE and [9] for
// the first POLYNOMIAL. Append new lines at the end, since inserting one changes what those tests
// draw.
const std::vector<std::string> kEveryType = {
    "GLOBAL,ATTRACT,30,40,50,1.0",
    "POINT,ATTRACT,255,128,0,1.0,1.5,0.3,0.6,0.6",
    "POINTE,ABSORB,0,90,255,0.7,2.0,0.8,0.2,0.9,0.6,30",
    "HBAR,ATTRACT,255,255,0,1,1,0.7,0.2",
    "VBAR,ATTRACT,0,255,128,0.8,1.2,0.25,0.15",
    "BAR,ABSORB,40,40,200,0.5,2,0.4,0.5,30,0.1",
    "CIRCLE,ATTRACT,0,255,255,1,1,0.5,0.5,0.3,0.1",
    "CIRCLEF,ATTRACT,255,0,255,1.0,1.0,0.4,0.6,0.35,0.1",
    "ELLIPSE,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.2,0.3,30,0.1",
    "POLYNOMIAL,ABSORB,1,2,3,0.5,2,0.25,0.75,0.125,30,0.1,TOCURVE,1,-1.5,2",
    "POLYNOMIAL,ATTRACT,200,100,50,1,1,0.5,0.5,0.1,90,0.3,TOFUNCTIONVALUE,2,1,0,0",
};

// The document's own render of the lines at w x h.
RGB document_picture(const std::vector<std::string>& lines, int w, int h) {
  CA_LIST list;
  // EXPECT is used because ASSERT needs a function returning void. A refused line is reported with
  // its text and the render goes on without it.
  for (const auto& l : lines) EXPECT_EQ(list.add_line(l), 0) << l;
  CA_MEMORY_RASTER raster(w, h);
  EXPECT_EQ(list.render(raster, 0, 0, w, h, 0.0, nullptr, 250.0, nullptr, 250.0), 0);
  return bytes_of(raster);
}

// The size is passed on unchecked, so tests can also build generators with sides below one or too
// large to write. Every line given here must be accepted; lines meant to be refused go to add_ca
// directly.
GRADIENT_GEN generator(const std::vector<std::string>& lines, int w, int h) {
  GRADIENT_GEN gen;
  gen.set_w(w);
  gen.set_h(h);
  for (const auto& l : lines) EXPECT_TRUE(gen.add_ca(l.c_str())) << l;
  return gen;
}

// The generator's picture; rendered tells whether render_rgb said true.
RGB rendered(const GRADIENT_GEN& gen, bool& ok) {
  // The 0x5A fill makes bytes that render_rgb leaves alone show up as differences. Both sides must
  // be at least 1: a negative one would turn into a huge size_t here. Multiplying in size_t keeps
  // the byte count from overflowing an int.
  RGB rgb(static_cast<size_t>(gen.get_w()) * gen.get_h() * 3, 0x5A);
  ok = gen.render_rgb(rgb.data());
  return rgb;
}

RGB empty_canvas(int w, int h) {
  RGB rgb(static_cast<size_t>(w) * h * 3);
  empty_canvas_rgb(rgb.data(), w, h);
  return rgb;
}

// The pixels of a PNG as red, green, blue bytes; empty when unreadable.
RGB read_png(const std::string& path, int& w, int& h) {
  png_image image;
  // libpng's simplified reader needs a zeroed image with only the version set before the file is
  // opened.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Opening fills in the file's own format. Setting RGB afterwards makes libpng convert to three
  // 8-bit channels, and PNG_IMAGE_SIZE depends on it, so this must come before the buffer is
  // sized.
  image.format = PNG_FORMAT_RGB;
  RGB rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, the layout render_rgb uses. w and h are set only
  // after this succeeds.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  w = static_cast<int>(image.width);
  h = static_cast<int>(image.height);
  return rgb;
}

// Little-endian: the bytes 54, 0, 1, 0 give 54 + 65536 = 65590. The casts to unsigned char stop a
// signed char from spreading its sign bit, and the top byte is made unsigned before its shift so
// that values from 128 up do not overflow an int. The caller makes sure that four bytes exist at
// the offset.
unsigned le32(const std::string& b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
         static_cast<unsigned char>(b[at + 2]) << 16 |
         static_cast<unsigned>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// The pixels of a 24-bit BMP (rows bottom up, blue first, padded to four
// bytes) as red, green, blue bytes top down; empty when it is not one.
RGB read_bmp(const std::string& bytes, int& w, int& h) {
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return {};
  w = static_cast<int>(le32(bytes, 18));
  h = static_cast<int>(le32(bytes, 22));
  // Rows are rounded up to a multiple of four bytes: 97 pixels take 291 bytes and are stored in
  // 292.
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  // The size in the header, the real size and the size worked out from the sides must all agree,
  // so the pixel loop cannot run past the end. w and h are already set at this point, even when
  // the result is empty.
  if (le32(bytes, 2) != bytes.size() || bytes.size() != 54 + stride * h) return {};
  RGB rgb;
  // The last stored row is the top of the picture, so counting down yields the rows top first.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const size_t p = 54 + stride * y + static_cast<size_t>(x) * 3;
      rgb.push_back(static_cast<unsigned char>(bytes[p + 2]));
      rgb.push_back(static_cast<unsigned char>(bytes[p + 1]));
      rgb.push_back(static_cast<unsigned char>(bytes[p]));
    }
  }
  return rgb;
}

// Sides of one pixel are included because they are the smallest a picture can have, and the line
// sets range from a single attractor to all types together.
TEST(GradientGen, RendersTheDocumentsPixels) {
  const struct {
    std::vector<std::string> lines;
    int w, h;
  } cases[] = {
      {kEveryType, 97, 61},
      {kEveryType, 1, 1},
      {kEveryType, 1, 40},
      {kEveryType, 40, 1},
      {{kEveryType[1]}, 320, 240},
      {{kEveryType[8], kEveryType[0]}, 33, 77},
      {{kEveryType[9]}, 50, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lines.size() << " lines at " << c.w << "x" << c.h);
    const GRADIENT_GEN gen = generator(c.lines, c.w, c.h);
    EXPECT_EQ(gen.get_w(), c.w);
    EXPECT_EQ(gen.get_h(), c.h);
    bool ok = false;
    const RGB got = rendered(gen, ok);
    EXPECT_TRUE(ok);
    // Comparing inside EXPECT_TRUE keeps pixel values out of the failure message; the trace names
    // the case instead.
    EXPECT_TRUE(got == document_picture(c.lines, c.w, c.h));
  }
}

// Refused lines are placed between two good ones. If any of them left something behind, the
// picture would differ from the document that holds only the good lines. The last refused line
// gives one number after its 2, where the accepted TOFUNCTIONVALUE line in kEveryType gives three.
TEST(GradientGen, RefusedLinesAddNothing) {
  const char* const refused[] = {
      "",
      " ,;\t",
      "POINT",
      "POINT,",
      "point,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.1",
      "SQUARE,ATTRACT,255,255,255,1.0",
      "GLOBAL,ATTRACT,1,2",
      "GLOBAL,SHINE,1,2,3,1.0",
      "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,0.1,TOCURVE,2,1",
  };
  const std::vector<std::string> good = {kEveryType[2], kEveryType[6]};
  GRADIENT_GEN gen;
  gen.set_w(23);
  gen.set_h(17);
  EXPECT_FALSE(gen.add_ca(nullptr));
  EXPECT_TRUE(gen.add_ca(good[0].c_str()));
  for (const char* line : refused) EXPECT_FALSE(gen.add_ca(line)) << '"' << line << '"';
  EXPECT_TRUE(gen.add_ca(good[1].c_str()));
  EXPECT_FALSE(gen.add_ca(nullptr));
  bool ok = false;
  EXPECT_TRUE(rendered(gen, ok) == document_picture(good, 23, 17));
  EXPECT_TRUE(ok);

  // Only refused lines: still no attractors.
  GRADIENT_GEN none;
  for (const char* line : refused) EXPECT_FALSE(none.add_ca(line));
  const RGB got = rendered(none, ok);
  EXPECT_FALSE(ok);
  // No size was set on this object, so it also shows that a new generator is 320 x 240.
  EXPECT_TRUE(got == empty_canvas(320, 240));
}

TEST(GradientGen, NoAttractorsGiveTheEmptyCanvas) {
  const struct {
    int w, h;
  } sizes[] = {{1, 1}, {2, 2}, {9, 5}, {5, 9}, {1, 30}, {30, 1}, {320, 240}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    GRADIENT_GEN gen;
    gen.set_w(s.w);
    gen.set_h(s.h);
    bool ok = true;
    const RGB got = rendered(gen, ok);  // over a buffer of something else
    // False does not mean an untouched buffer here: with a valid size and no attractors,
    // render_rgb reports failure and still fills in the whole empty canvas.
    EXPECT_FALSE(ok);
    EXPECT_TRUE(got == empty_canvas(s.w, s.h));
    // The corners are black, a pixel off the diagonals white.
    auto at = [&](int x, int y) { return got[(static_cast<size_t>(y) * s.w + x) * 3]; };
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(s.w - 1, s.h - 1), 0);
    // In 9 x 5 the diagonals move 8 / 4 = 2 columns per row. They meet at column 4 of row 2, and
    // in row 1 they pass columns 2 and 6, which leaves column 4 between them.
    if (s.w == 9 && s.h == 5) {
      EXPECT_EQ(at(4, 2), 0);    // where the diagonals cross
      EXPECT_EQ(at(4, 1), 255);  // between them
    }
  }
}

// The setters store such sizes as given and the getters return them; the refusal comes when a
// picture is asked for. Unlike the case without attractors, the buffer must then stay as it was.
TEST(GradientGen, SizesBelowOneAndNoBufferAreRefusedUntouched) {
  TempDir dir;
  const struct {
    int w, h;
  } sizes[] = {{0, 10}, {10, 0}, {-1, 5}, {5, -1}, {-2, -3}, {0, 0}, {-2147483647 - 1, 1}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    GRADIENT_GEN gen = generator({kEveryType[1]}, s.w, s.h);
    EXPECT_EQ(gen.get_w(), s.w);
    EXPECT_EQ(gen.get_h(), s.h);
    // A small fixed buffer stands in for rendered(), whose size calculation does not work for
    // sides below one.
    RGB buffer(64, 0x5A);
    EXPECT_FALSE(gen.render_rgb(buffer.data()));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](unsigned char b) { return b == 0x5A; }));
    EXPECT_FALSE(gen.write_png(dir.file("p.png").c_str()));
    EXPECT_FALSE(gen.write_bmp(dir.file("p.bmp").c_str()));
    // The folder must be completely empty, so a leftover temporary file would fail this too.
    EXPECT_TRUE(dir.names().empty());
  }
  const GRADIENT_GEN fine = generator({kEveryType[1]}, 4, 4);
  EXPECT_FALSE(fine.render_rgb(nullptr));
  // Without attractors a buffer would get the empty canvas, so null has to be refused on that path
  // as well.
  const GRADIENT_GEN empty;
  EXPECT_FALSE(empty.render_rgb(nullptr));
}

TEST(GradientGen, WritesThePicturePngAndBmp) {
  TempDir dir;
  // 3000 pixels wide: the picture goes out in bands of 87 rows, the last
  // one short.
  const struct {
    int w, h;
  } sizes[] = {{97, 61}, {1, 1}, {1, 33}, {33, 1}, {3000, 200}};
  // At 3000 x 200 the bands hold 87, 87 and 26 rows. The widths 97, 1 and 33 each need one padding
  // byte per BMP row, while 3000 needs none.
  const std::vector<std::string> lines = {kEveryType[0], kEveryType[1], kEveryType[5],
                                          kEveryType[8]};
  for (const auto& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    const GRADIENT_GEN gen = generator(lines, s.w, s.h);
    bool ok = false;
    const RGB expected = rendered(gen, ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(gen.write_png(dir.file("p.png").c_str()));
    ASSERT_TRUE(gen.write_bmp(dir.file("p.bmp").c_str()));
    int w = 0, h = 0;
    EXPECT_TRUE(read_png(dir.file("p.png"), w, h) == expected);
    EXPECT_EQ(w, s.w);
    EXPECT_EQ(h, s.h);
    // Cleared so that the sides read from the PNG cannot satisfy the checks on the BMP.
    w = h = 0;
    EXPECT_TRUE(read_bmp(dir.read("p.bmp"), w, h) == expected);
    EXPECT_EQ(w, s.w);
    EXPECT_EQ(h, s.h);
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    // Later sizes overwrite the files of earlier ones, so two names remain in every round and
    // nothing else.
    EXPECT_EQ(names, (std::vector<std::string>{"p.bmp", "p.png"}));
  }
}

TEST(GradientGen, SixteenBitsAndDither) {
  TempDir dir;
  const char* const lines[] = {"GLOBAL,ATTRACT,20,40,60,1.0",
                               "POINT,ATTRACT,255,128,0,1.0,1.5,0.3,0.6,0.6"};
  GRADIENT_GEN g;
  g.set_w(50);
  g.set_h(30);
  CA_LIST list;
  for (const char* l : lines) {
    ASSERT_TRUE(g.add_ca(l));
    ASSERT_EQ(list.add_line(l), 0);
  }
  CA_MEMORY_RASTER prepared(50, 30);
  // The pixels of this raster are not read. The call runs the list once at 50 x 30, the same size
  // exact_sums is given below.
  ASSERT_EQ(list.render_all(prepared, 0.0, nullptr, 0.0, nullptr, 0.0), 0);

  ASSERT_TRUE(g.write_png16(dir.file("deep.png").c_str()));
  READ_PNG deep;
  // This overload fills a READ_PNG with samples at the file's own depth; the three-argument
  // read_png above would reduce them to 8 bits.
  ASSERT_TRUE(read_png(dir.file("deep.png"), deep));
  EXPECT_EQ(deep.depth, 16);
  EXPECT_TRUE(deep.samples == deep_samples(exact_sums(list, 50, 30)));

  std::vector<unsigned char> plain(50 * 30 * 3), dithered(50 * 30 * 3);
  EXPECT_FALSE(g.get_dither());
  ASSERT_TRUE(g.render_rgb(plain.data()));
  g.set_dither(true);
  EXPECT_TRUE(g.get_dither());
  ASSERT_TRUE(g.render_rgb(dithered.data()));
  // Dithering may raise a byte by one and do nothing else: a plain 100 may become 100 or 101. up
  // counts the raised bytes and off counts any other change. The sum is an int, so a 255 that
  // wrapped to 0 would land in off.
  size_t up = 0, off = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    up += dithered[i] == plain[i] + 1;
    off += dithered[i] != plain[i] && dithered[i] != plain[i] + 1;
  }
  EXPECT_EQ(off, 0u);
  // At least one raised byte is needed, or a switch without effect would pass.
  EXPECT_GT(up, 0u);
  // The file holds what render_rgb gives; 16 bits ignore the dither.
  ASSERT_TRUE(g.write_png(dir.file("d.png").c_str()));
  READ_PNG png;
  ASSERT_TRUE(read_png(dir.file("d.png"), png));
  EXPECT_TRUE(png.samples == std::vector<unsigned>(dithered.begin(), dithered.end()));
  ASSERT_TRUE(g.write_png16(dir.file("deep2.png").c_str()));
  // deep.png was written with dithering off and this one with it on, so equal bytes show that the
  // setting plays no part.
  EXPECT_TRUE(dir.read("deep2.png") == dir.read("deep.png"));

  // Copies take the setting along; a moved-from object is fresh.
  GRADIENT_GEN copy(g);
  EXPECT_TRUE(copy.get_dither());
  GRADIENT_GEN moved(std::move(copy));
  EXPECT_TRUE(moved.get_dither());
  EXPECT_FALSE(copy.get_dither());  // NOLINT: a moved-from object is fresh
  // The refusals of write_png.
  GRADIENT_GEN none;
  EXPECT_FALSE(none.write_png16(dir.file("none.png").c_str()));
  g.set_w(0);
  EXPECT_FALSE(g.write_png16(dir.file("zero.png").c_str()));
  EXPECT_FALSE(g.write_png16(nullptr));
  EXPECT_EQ(dir.read("none.png"), "");
}

TEST(GradientGen, FailedWritesLeaveTheOldFile) {
  TempDir dir;
  const std::string old_text = "the previous picture";
  const std::string png = dir.write("old.png", old_text);
  const std::string bmp = dir.write("old.bmp", old_text);
  // A folder under the target's name cannot be replaced by a picture file.
  std::filesystem::create_directory(dir.file("folder.png"));
  const GRADIENT_GEN gen = generator(kEveryType, 300, 200);
  // Two ways of having no attractors: none were ever added, or the only line was refused.
  const GRADIENT_GEN empty = generator({}, 300, 200);
  GRADIENT_GEN refused;
  EXPECT_FALSE(refused.add_ca("POINT,"));

  for (bool as_png : {true, false}) {
    SCOPED_TRACE(as_png ? "png" : "bmp");
    const std::string& target = as_png ? png : bmp;
    auto write = [as_png](const GRADIENT_GEN& g, const std::string& path) {
      return as_png ? g.write_png(path.c_str()) : g.write_bmp(path.c_str());
    };
    EXPECT_FALSE(write(empty, target));
    EXPECT_FALSE(write(refused, target));
    {
      // The disk fills up half-way through the picture.
      FileSizeLimit limit(2000);
      // A whole 300 x 200 BMP takes 54 + 900 * 200 = 180054 bytes, far above the limit. The limit
      // lives only in this block, so the failures tested below come from their own causes.
      EXPECT_FALSE(write(gen, target));
    }
    EXPECT_FALSE(write(gen, dir.file("folder.png")));
    EXPECT_FALSE(write(gen, dir.file("no/such/folder.png")));
    EXPECT_FALSE(write(gen, ""));
    // Null is passed directly because the lambda takes a std::string, which must not be built from
    // a null pointer.
    EXPECT_FALSE(as_png ? gen.write_png(nullptr) : gen.write_bmp(nullptr));
    if (geteuid() != 0) {  // the superuser may write anything
      // Renaming a new file over a read-only one needs write permission on the folder only, so
      // this case holds only if the file's own mode is respected.
      chmod(target.c_str(), 0444);
      EXPECT_FALSE(write(gen, target));
      chmod(target.c_str(), 0644);
    }
    // One check after all the failures is enough, since nothing in between restores the old text.
    EXPECT_EQ(dir.read(as_png ? "old.png" : "old.bmp"), old_text);
  }
  std::vector<std::string> names = dir.names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder.png", "old.bmp", "old.png"}));
}

// An attractor that cannot be prepared for the size (an ellipse ring whose
// table would need more outline samples than a table may have at 640x480,
// a polynomial band more columns; neither at 64x48) makes no picture: the
// empty canvas in memory, and files left as they were.
TEST(GradientGen, AttractorThatCannotBePreparedGivesNoPicture) {
  for (const char* line : {"ELLIPSE, ATTRACT, 255, 255, 255, 1, 1, 0.5, 0.5, 200, 200, 0, 30",
                           "POLYNOMIAL, ATTRACT, 255, 255, 255, 1, 1, 0.5, 0.5, 0.125, 0, 200, "
                           "TOCURVE, 2, 1, 0, 0"}) {
    SCOPED_TRACE(line);
    TempDir dir;
    const std::string old_text = "the previous picture";
    dir.write("old.png", old_text);
    dir.write("old.bmp", old_text);
    // A good POINT comes first: one attractor that cannot be prepared spoils the whole picture
    // rather than being left out of it. add_ca still accepts both lines, because the failure
    // depends on the size.
    const std::vector<std::string> lines = {kEveryType[1], line};
    const GRADIENT_GEN gen = generator(lines, 640, 480);
    bool ok = true;
    EXPECT_TRUE(rendered(gen, ok) == empty_canvas(640, 480));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(gen.write_png(dir.file("old.png").c_str()));
    EXPECT_FALSE(gen.write_bmp(dir.file("old.bmp").c_str()));
    EXPECT_FALSE(gen.write_png(dir.file("new.png").c_str()));
    EXPECT_EQ(dir.read("old.png"), old_text);
    EXPECT_EQ(dir.read("old.bmp"), old_text);
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"old.bmp", "old.png"}));

    // The same lines work at the smaller size, so the refusals above come from the size and not
    // from the text of the lines.
    const GRADIENT_GEN small = generator(lines, 64, 48);
    const RGB expected = rendered(small, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(expected == document_picture(lines, 64, 48));
    ASSERT_TRUE(small.write_bmp(dir.file("old.bmp").c_str()));
    int w = 0, h = 0;
    EXPECT_TRUE(read_bmp(dir.read("old.bmp"), w, h) == expected);
  }
}

// 65536 is one more than the largest side the writers take. The last size also has a row of more
// bytes than an int can count. Nothing is rendered to memory, as that picture alone would need
// about 12.9 GB.
TEST(GradientGen, SidesBeyondTheWritersAreRefused) {
  TempDir dir;
  const struct {
    int w, h;
  } sizes[] = {{65536, 1}, {1, 65536}, {2147483647, 2}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    const GRADIENT_GEN gen = generator({"GLOBAL,ATTRACT,1,2,3,1.0"}, s.w, s.h);
    EXPECT_FALSE(gen.write_bmp(dir.file("p.bmp").c_str()));
    EXPECT_FALSE(gen.write_png(dir.file("p.png").c_str()));
  }
  EXPECT_TRUE(dir.names().empty());
}

// The largest side the writers take is written, in either direction; the
// headers say the size given.
TEST(GradientGen, TheLargestSidesAreWritten) {
  TempDir dir;
  const struct {
    int w, h;
  } sizes[] = {{65535, 1}, {1, 65535}};
  // Hides the function of the same name above and returns unsigned long, the type the expected
  // sides are cast to.
  auto le32 = [](const std::string& b, size_t at) {
    return static_cast<unsigned long>(static_cast<unsigned char>(b[at])) |
           static_cast<unsigned long>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<unsigned long>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<unsigned long>(static_cast<unsigned char>(b[at + 3])) << 24;
  };
  // PNG stores its numbers with the high byte first, so 65535 reads 0, 0, 255, 255 here and 255,
  // 255, 0, 0 in the BMP.
  auto be32 = [](const std::string& b, size_t at) {
    return static_cast<unsigned long>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<unsigned long>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<unsigned long>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<unsigned long>(static_cast<unsigned char>(b[at + 3]));
  };
  for (const auto& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    const GRADIENT_GEN gen = generator({"GLOBAL,ATTRACT,1,2,3,1.0"}, s.w, s.h);
    ASSERT_TRUE(gen.write_bmp(dir.file("p.bmp").c_str()));
    ASSERT_TRUE(gen.write_png(dir.file("p.png").c_str()));
    const std::string bmp = dir.read("p.bmp");
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(le32(bmp, 18), static_cast<unsigned long>(s.w));
    EXPECT_EQ(le32(bmp, 22), static_cast<unsigned long>(s.h));
    const std::string png = dir.read("p.png");
    // Eight signature bytes and a four-byte chunk length come before the IHDR name at 12; width
    // and height follow at 16 and 20, which makes 24 bytes the least that can be read.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(png, 16), static_cast<unsigned long>(s.w));
    EXPECT_EQ(be32(png, 20), static_cast<unsigned long>(s.h));
  }
}

TEST(GradientGen, CopiesAreDeepAndMovesLeaveAFreshObject) {
  // More decimals than a written line keeps: a copy must hold these very
  // numbers, not ones read back from rounded text.
  const std::vector<std::string> lines = {
      "POINT,ATTRACT,255,128,0,1.0,1.5,0.312345678912,0.612345678912,0.612345678912",
      kEveryType[9]};
  const GRADIENT_GEN original = generator(lines, 41, 29);
  bool ok = false;
  const RGB picture = rendered(original, ok);
  ASSERT_TRUE(ok);

  GRADIENT_GEN copy(original);
  EXPECT_EQ(copy.get_w(), 41);
  EXPECT_EQ(copy.get_h(), 29);
  EXPECT_TRUE(rendered(copy, ok) == picture);
  // Changing the copy's attractors and width would show in the original's next picture if the two
  // shared any state.
  EXPECT_TRUE(copy.add_ca(kEveryType[0].c_str()));
  copy.set_w(5);
  EXPECT_TRUE(rendered(original, ok) == picture);  // the original keeps its own
  EXPECT_EQ(original.get_w(), 41);

  // The target starts with another line and size, so anything that survived the assignment would
  // change the picture.
  GRADIENT_GEN assigned = generator({kEveryType[3]}, 3, 3);
  assigned = original;
  EXPECT_TRUE(rendered(assigned, ok) == picture);
  // Going through a reference avoids the warning some compilers give for a plain self-assignment.
  const GRADIENT_GEN& same = assigned;
  assigned = same;  // assigning an object to itself changes nothing
  EXPECT_TRUE(rendered(assigned, ok) == picture);

  GRADIENT_GEN moved(std::move(assigned));
  EXPECT_TRUE(rendered(moved, ok) == picture);
  // A moved-from object is a fresh one and can be used again.
  EXPECT_EQ(assigned.get_w(), 320);
  EXPECT_EQ(assigned.get_h(), 240);
  EXPECT_TRUE(rendered(assigned, ok) == empty_canvas(320, 240));
  EXPECT_FALSE(ok);
  // Assigning from a temporary refills the moved-from object.
  assigned = generator(lines, 41, 29);
  EXPECT_TRUE(rendered(assigned, ok) == picture);

  GRADIENT_GEN target = generator({kEveryType[3]}, 3, 3);
  target = std::move(moved);
  EXPECT_TRUE(rendered(target, ok) == picture);
  EXPECT_TRUE(rendered(moved, ok) == empty_canvas(320, 240));

  const GRADIENT_GEN empty_copy(GRADIENT_GEN{});
  EXPECT_TRUE(rendered(empty_copy, ok) == empty_canvas(320, 240));
}

TEST(GradientGen, OneObjectRendersFromSeveralThreads) {
  // Nothing is rendered from this object before the threads start, so anything it prepares on
  // first use would be prepared by several threads at once.
  const GRADIENT_GEN gen = generator(kEveryType, 120, 90);
  const RGB expected = document_picture(kEveryType, 120, 90);
  std::vector<RGB> pictures(4, RGB(120 * 90 * 3));
  // Ints rather than bools: std::vector<bool> packs its elements into shared words, and threads
  // writing neighbouring ones would race.
  std::vector<int> results(pictures.size(), 0);
  std::vector<std::thread> threads;
  // i is captured by value because the loop moves on while the threads run. Each thread writes
  // only its own picture and result.
  for (size_t i = 0; i < pictures.size(); ++i)
    threads.emplace_back([&, i] { results[i] = gen.render_rgb(pictures[i].data()) ? 1 : 0; });
  // All threads must be joined before the results are read, and destroying a thread that is still
  // joinable ends the program.
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(results[i], 1);
    EXPECT_TRUE(pictures[i] == expected) << "thread " << i;
  }
}

}  // namespace
