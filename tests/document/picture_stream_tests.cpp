/*
 * Feeds pictures to PICTURE_STREAM in bands of rows and compares the files with the library's
 * writers, or reads them back through libpng and ImageMagick. The order of calls is begin or
 * begin_deep, then the rows, then finish, and only then closing the file, which the caller opened;
 * stream_to and deep_png wrap this order and report any failure as false. packed_picture and
 * bitmap_of give the same pixels in two forms, one for the stream and one for the library. The PCX
 * header also depends on Allegro's current palette, which is shared by the whole process.
 */
#include "document/picture_stream.h"

#include <gtest/gtest.h>
#include <png.h>
#include <strings.h>

#include <cstdio>
#include <string>
#include <vector>

#include "document/ca_target.h"
#include "document/picture_file.h"
#include "document/stream_palette.h"
#include "document/ca_list.h"
#include "document/ca_stream_raster.h"
#include "tests/allegro_test_env.h"
#include "tests/deep_pixels.h"
#include "tests/document/file_size_limit.h"
#include "tests/library_writers.h"
#include "tests/same_picture.h"
#include "tests/temp_dir.h"

namespace {

// GoogleTest takes over the object and sets it up before the first test.
const auto* const allegro_env = ::testing::AddGlobalTestEnvironment(new AllegroNoDisplay);

// Rows of three kinds, so that every path of the PCX run coding is taken:
// one colour all along (runs longer than 63, across the planes), short runs
// of bytes with both top bits set, and pixels that all differ.
int pattern(int x, int y) {
  switch (y % 3) {
    case 0: return 0xC5C5C5;
    // In row 1, pixels 0 and 1 are 0xC1D0E0 and pixels 2 and 3 are 0x10C021, so the runs are two
    // long. The row number in the low bits makes these rows differ from each other.
    case 1: return ((x / 2) % 2 == 0) ? 0xC1D0E0 : 0x10C020 | (y & 0xFF);
    default: return ((x * 37) & 0xFF) << 16 | ((y * 53) & 0xFF) << 8 | ((x + y) * 11 & 0xFF);
  }
}

std::vector<int> packed_picture(int w, int h) {
  // The cast comes before the product, so the multiplication is done in size_t and not in int.
  std::vector<int> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = pattern(x, y);
  return p;
}

BITMAP* bitmap_of(const std::vector<int>& packed, int w, int h) {
  // Always 32 bits deep, so no colour is rounded on the way in. The caller must destroy the
  // bitmap.
  BITMAP* b = create_bitmap_ex(32, w, h);
  CA_TARGET t(b);
  for (int y = 0; y < h; ++y) t.put_row(0, y, packed.data() + static_cast<size_t>(y) * w, w);
  return b;
}

// Streams the picture into path in bands of band rows; false on any failure.
bool stream_to(const std::string& path, STREAM_FORMAT format, const std::vector<int>& packed,
               int w, int h, int band, const PICTURE_TEXT* text = nullptr) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  // Room for the sixteen colours of three bytes in a PCX header. It is filled and passed for every
  // format, which spares a special case.
  unsigned char palette[48];
  pcx_header_palette(palette);
  PICTURE_STREAM s;
  bool ok = s.begin(f, format, w, h, text, palette);
  for (int top = 0; ok && top < h; top += band) {
    // The last band may be shorter: five rows in bands of two go out as 2, 2 and 1.
    const int rows = std::min(band, h - top);
    ok = s.write_rows(packed.data() + static_cast<size_t>(top) * w, rows, w);
  }
  ok = ok && s.finish();
  // fclose stands first so that the file is closed even after a failure, and its own result counts
  // because buffered bytes may only reach the disk then.
  return std::fclose(f) == 0 && ok;
}

struct Size {
  int w, h;
};
// Widths of every remainder modulo four, so that BMP rows need each padding.
const Size kSizes[] = {{1, 1}, {2, 3}, {3, 2}, {4, 1}, {5, 7}, {67, 5}, {130, 9}, {301, 4}};

TEST(PictureStream, FormatFromTheExtension) {
  const struct {
    const char* path;
    bool known;
    STREAM_FORMAT format;
  } cases[] = {
      {"a.bmp", true, STREAM_BMP}, {"a.PCX", true, STREAM_PCX}, {"dir.png/a.Tga", true, STREAM_TGA},
      {"a.png", true, STREAM_PNG}, {"a.PnG", true, STREAM_PNG}, {"a.gif", false, STREAM_BMP},
      {"png", false, STREAM_BMP},  {"dir.png/a", false, STREAM_BMP}, {"a.png.", false, STREAM_BMP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    STREAM_FORMAT f = STREAM_BMP;
    EXPECT_EQ(stream_format_of(c.path, f), c.known);
    if (c.known) {
      EXPECT_EQ(f, c.format);
      std::string ext = stream_extension(f);
      // The path's last three characters are compared without regard to case, so "a.PnG" agrees
      // with "png".
      EXPECT_EQ(strcasecmp(ext.c_str(), std::string(c.path).substr(std::string(c.path).size() - 3).c_str()), 0);
    }
  }
}

TEST(PictureStream, SameBytesAsTheLibrarysWriters) {
  TempDir dir;
  const struct {
    STREAM_FORMAT stream;
    PICTURE_FORMAT library;
    const char* ext;
  } formats[] = {{STREAM_BMP, PICTURE_BMP, "bmp"},
                 {STREAM_PCX, PICTURE_PCX, "pcx"},
                 {STREAM_TGA, PICTURE_TGA, "tga"}};
  for (const Size& size : kSizes) {
    const std::vector<int> packed = packed_picture(size.w, size.h);
    BITMAP* picture = bitmap_of(packed, size.w, size.h);
    for (const auto& f : formats) {
      const std::string theirs = dir.file(std::string("lib.") + f.ext);
      ASSERT_EQ(library_write_picture(theirs, picture, f.library, nullptr), 0);
      // The way the rows are cut must not change the bytes: one at a time, in pairs, and all in
      // one call.
      for (int band : {1, 2, size.h}) {
        SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h << " " << f.ext << " band "
                                          << band);
        const std::string ours = dir.file(std::string("ours.") + f.ext);
        ASSERT_TRUE(stream_to(ours, f.stream, packed, size.w, size.h, band));
        const std::string got = dir.read(std::string("ours.") + f.ext);
        const std::string want = dir.read(std::string("lib.") + f.ext);
        ASSERT_FALSE(want.empty());
        EXPECT_TRUE(got == want) << got.size() << " bytes against " << want.size();
      }
    }
    destroy_bitmap(picture);
  }
}

TEST(PictureStream, PcxHeaderFollowsTheCurrentPalette) {
  TempDir dir;
  PALETTE old;
  // The palette is global to Allegro, so it is kept here and put back at the end for the tests
  // that follow.
  get_palette(old);
  PALETTE pal;
  for (int i = 0; i < PAL_SIZE; ++i) {
    pal[i].r = static_cast<unsigned char>(i * 7 % 64);
    pal[i].g = static_cast<unsigned char>(63 - i % 64);
    pal[i].b = static_cast<unsigned char>(i * 3 % 64);
    pal[i].filler = 0;
  }
  // Must come before both writes: the library is given no palette, and stream_to asks for the
  // header colours when it starts.
  set_palette(pal);
  const std::vector<int> packed = packed_picture(9, 4);
  BITMAP* picture = bitmap_of(packed, 9, 4);
  ASSERT_EQ(library_write_picture(dir.file("lib.pcx"), picture, PICTURE_PCX, nullptr), 0);
  ASSERT_TRUE(stream_to(dir.file("ours.pcx"), STREAM_PCX, packed, 9, 4, 3));
  ASSERT_FALSE(dir.read("lib.pcx").empty());
  EXPECT_TRUE(dir.read("ours.pcx") == dir.read("lib.pcx"));
  destroy_bitmap(picture);
  set_palette(old);
}

// The text chunks of a PNG as "key=text" lines, read back with libpng; an
// iTXt chunk's line ends in " (UTF-8)". A tEXt chunk's text is Latin-1.
std::string png_texts(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "(cannot open)";
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::string result;
  // libpng reports an error by jumping back to this point, so a broken file ends in the else
  // branch and still reaches the clean-up below.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_textp chunks = nullptr;
    const int count = png_get_text(png, info, &chunks, nullptr);
    for (int i = 0; i < count; ++i) {
      // libpng keeps an iTXt chunk's length in a field of its own and marks such chunks with a
      // compression value above 0; tEXt has -1 and zTXt 0.
      result += std::string(chunks[i].key) + "=" +
                std::string(chunks[i].text, chunks[i].compression > 0 ? chunks[i].itxt_length
                                                                      : chunks[i].text_length);
      if (chunks[i].compression > 0) result += " (UTF-8)";
      result += "\n";
    }
  } else {
    result = "(not a PNG)";
  }
  // The chunk texts belong to info, so they had to be copied into result before this call frees
  // them.
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return result;
}

std::string run_output(const std::string& command, const TempDir& dir) {
  // std::system gives back only a status, so the output goes through a file. The quotes keep a
  // path with blanks in one piece.
  const std::string full = command + " >'" + dir.file("out.txt") + "' 2>/dev/null";
  // The failed command becomes part of the text, so the comparison in the caller fails and shows
  // which one it was.
  if (std::system(full.c_str()) != 0) return "(failed: " + command + ")";
  return dir.read("out.txt");
}

TEST(PictureStream, PngOpensInImageMagickWithTheSamePixels) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  TempDir dir;
  for (const Size& size : kSizes) {
    SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h);
    const std::vector<int> packed = packed_picture(size.w, size.h);
    BITMAP* picture = bitmap_of(packed, size.w, size.h);
    const std::string png = dir.file("p.png");
    const PICTURE_TEXT text{"Sunset", "Orange over blue"};
    ASSERT_TRUE(stream_to(png, STREAM_PNG, packed, size.w, size.h, 2, &text));
    EXPECT_EQ(run_output("identify -format '%m %wx%h %z %[channels] %[Title]|%[Description]' '" +
                             png + "'",
                         dir),
              "PNG " + std::to_string(size.w) + "x" + std::to_string(size.h) +
                  " 8 srgb Sunset|Orange over blue");
    const std::string bmp = dir.file("p.bmp");
    // Without these settings a picture of few colours, such as the 1x1 one, could be written with
    // a palette instead of 24-bit pixels.
    ASSERT_EQ(std::system(("convert '" + png + "' -type TrueColor BMP3:'" + bmp + "'").c_str()), 0);
    expect_same_picture(bmp, picture);
    destroy_bitmap(picture);
  }
}

// A 16-bit PNG of a document, rendered into the stream on threads threads.
bool deep_png(const std::string& path, CA_LIST& list, int w, int h, int threads,
              const PICTURE_TEXT* text = nullptr) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  PICTURE_STREAM s;
  bool ok = s.begin_deep(f, w, h, text, threads);
  if (ok) {
    CA_STREAM_RASTER raster(s, w, h, 7, CA_PIXELS_DEEP);
    // The raster is finished only after a render without error, and before the stream it writes
    // into; its block ends before s.finish() for the same reason.
    ok = list.render_all(raster, 0.0, nullptr, 0.0, nullptr, 0.0) == 0 && raster.finish();
  }
  ok = ok && s.finish();
  return std::fclose(f) == 0 && ok;
}

TEST(PictureStream, DeepPngReadsBackAsTheRuleOfTheSums) {
  TempDir dir;
  const Size sizes[] = {{1, 1}, {3, 2}, {130, 9}, {301, 40}, {2000, 120}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h);
    CA_LIST list;
    ASSERT_EQ(list.add_line("POINT,ATTRACT,255,200,10,1.0,1.0,0.4,0.5,0.6"), 0);
    ASSERT_EQ(list.add_line("HBAR,ABSORB,0,90,255,0.5,2.0,0.5,0.3"), 0);
    const std::string one = dir.file("one.png");
    // The file made on one thread is first checked against the sums and then serves as the
    // reference for the other thread counts.
    ASSERT_TRUE(deep_png(one, list, size.w, size.h, 1));
    READ_PNG png;
    ASSERT_TRUE(read_png(one, png));
    EXPECT_EQ(png.w, size.w);
    EXPECT_EQ(png.h, size.h);
    EXPECT_EQ(png.depth, 16);
    // The expected samples are worked out apart from the stream, from the exact sums of the same
    // list, and must agree to the last bit.
    EXPECT_TRUE(png.samples == deep_samples(exact_sums(list, size.w, size.h)));
    // The bytes do not depend on the threads that compressed them.
    for (const int threads : {2, 3}) {
      const std::string many = dir.file("many.png");
      ASSERT_TRUE(deep_png(many, list, size.w, size.h, threads));
      EXPECT_TRUE(dir.read("many.png") == dir.read("one.png")) << threads << " threads";
    }
  }
}

TEST(PictureStream, DeepPngCarriesTheTextsAndOpensInImageMagick) {
  if (std::system("command -v identify >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  TempDir dir;
  CA_LIST list;
  ASSERT_EQ(list.add_line("POINT,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.5"), 0);
  // Latin-1 where it can be, UTF-8 otherwise: the chunks of an 8-bit PNG.
  const PICTURE_TEXT text{"Caf\xC3\xA9", "\xCE\xA9mega \xE2\x86\x92 shades"};
  ASSERT_TRUE(deep_png(dir.file("d.png"), list, 64, 48, 2, &text));
  ASSERT_TRUE(stream_to(dir.file("e.png"), STREAM_PNG, packed_picture(3, 2), 3, 2, 1, &text));
  // The two files differ in size and depth, but the same texts must give the same chunks through
  // begin and begin_deep.
  EXPECT_EQ(png_texts(dir.file("d.png")), png_texts(dir.file("e.png")));
  // U+00E9 fits into Latin-1 and becomes the single byte E9. The description has U+03A9 and
  // U+2192, both beyond U+00FF, so the whole of it goes out as UTF-8.
  EXPECT_EQ(png_texts(dir.file("d.png")),
            "Title=Caf\xE9\nDescription=\xCE\xA9mega \xE2\x86\x92 shades (UTF-8)\n");
  EXPECT_EQ(run_output("identify -format '%m %wx%h %z' '" + dir.file("d.png") + "'", dir),
            "PNG 64x48 16");
}

TEST(PictureStream, DeepPngOnAFullDiskFails) {
  TempDir dir;
  CA_LIST list;
  ASSERT_EQ(list.add_line("POINT,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.5"), 0);
  {
    // The raw samples take 300 * 200 * 6 = 360000 bytes, and even compressed they are expected to
    // pass 3000. deep_png gives false whichever step meets the limit.
    FileSizeLimit limit(3000);
    EXPECT_FALSE(deep_png(dir.file("full.png"), list, 300, 200, 2));
  }
  // A deep stream takes no indices, and packed rows only as deep ones.
  std::FILE* f = std::fopen(dir.file("p.png").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  PICTURE_STREAM s;
  ASSERT_TRUE(s.begin_deep(f, 2, 1));
  const unsigned char indices[2] = {1, 2};
  // The refusal must leave the stream usable, since the one row it expects is written right after.
  EXPECT_FALSE(s.write_index_rows(indices, 1, 2));
  const int packed[2] = {0xFF0000, 0x000102};
  EXPECT_TRUE(s.write_rows(packed, 1, 2));
  EXPECT_TRUE(s.finish());
  std::fclose(f);
  READ_PNG png;
  ASSERT_TRUE(read_png(dir.file("p.png"), png));
  // An 8-bit value v becomes v * 257, which maps 255 to the full 65535, 1 to 257 and 2 to 514.
  EXPECT_EQ(png.samples, (std::vector<unsigned>{65535, 0, 0, 0, 257, 514}));
}

TEST(PictureStream, PngTextsAreLatin1WhereTheyCanBe) {
  TempDir dir;
  const struct {
    PICTURE_TEXT text;
    std::string chunks;
  } cases[] = {
      {{"Sunset", "Orange over blue"}, "Title=Sunset\nDescription=Orange over blue\n"},
      {{"Caf\xC3\xA9 \xC2\xBF", ""}, "Title=Caf\xE9 \xBF\n"},
      {{"", "\xCE\xA9mega \xE2\x86\x92 shades"},
       "Description=\xCE\xA9mega \xE2\x86\x92 shades (UTF-8)\n"},
      {{"", ""}, ""},
  };
  const std::vector<int> packed = packed_picture(3, 2);
  // The form is chosen for each text by itself, and an empty text leaves no chunk at all, so two
  // empty ones give an empty result.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chunks);
    ASSERT_TRUE(stream_to(dir.file("t.png"), STREAM_PNG, packed, 3, 2, 1, &c.text));
    EXPECT_EQ(png_texts(dir.file("t.png")), c.chunks);
  }
}

TEST(PictureStream, RefusesWhatCannotBeAPicture) {
  TempDir dir;
  std::FILE* f = std::fopen(dir.file("x.bmp").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const std::vector<int> row(8, 0x123456);
  // Sides must lie between 1 and 65535; 65536 is the first value too large, tried once for the
  // width and once for the height.
  for (const Size& bad : {Size{0, 4}, Size{4, 0}, Size{-1, 3}, Size{70000, 2}, Size{65536, 1},
                          Size{1, 65536}}) {
    PICTURE_STREAM s;
    EXPECT_FALSE(s.begin(f, STREAM_BMP, bad.w, bad.h)) << bad.w << "x" << bad.h;
  }
  // The largest side allowed is accepted in both directions. Only the result of begin matters
  // here, so nothing is written after it and the file is not read back.
  for (const Size& widest : {Size{65535, 1}, Size{1, 65535}}) {
    PICTURE_STREAM s;
    EXPECT_TRUE(s.begin(f, STREAM_BMP, widest.w, widest.h)) << widest.w << "x" << widest.h;
  }
  {
    PICTURE_STREAM s;
    EXPECT_FALSE(s.begin(nullptr, STREAM_PNG, 4, 4));
  }
  for (STREAM_FORMAT format : {STREAM_BMP, STREAM_PCX, STREAM_TGA, STREAM_PNG}) {
    SCOPED_TRACE(stream_extension(format));
    std::FILE* g = std::fopen(dir.file("y").c_str(), "wb");
    ASSERT_NE(g, nullptr);
    PICTURE_STREAM s;
    ASSERT_TRUE(s.begin(g, format, 8, 2));
    ASSERT_TRUE(s.write_rows(row.data(), 1, 8));
    // One of two rows is there, so finish refuses, but it does not close the stream: the second
    // row is still taken, and only a third is one too many.
    EXPECT_FALSE(s.finish()) << "a row is missing";
    EXPECT_TRUE(s.write_rows(row.data(), 1, 8));
    EXPECT_FALSE(s.write_rows(row.data(), 1, 8)) << "one row too many";
    std::fclose(g);
  }
  std::fclose(f);
}

TEST(PictureStream, AFullDiskIsAFailure) {
  for (STREAM_FORMAT format : {STREAM_BMP, STREAM_PCX, STREAM_TGA, STREAM_PNG}) {
    SCOPED_TRACE(stream_extension(format));
    // Every write to this device fails as on a full disk, though stdio may hold small amounts back
    // in its buffer first.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    const std::vector<int> packed = packed_picture(300, 40);
    PICTURE_STREAM s;
    bool ok = s.begin(full, format, 300, 40);
    if (ok) ok = s.write_rows(packed.data(), 40, 300);
    // A short compressed file may still sit in the buffer here, so finish has to bring the error
    // out itself; the result of fclose below is not looked at.
    if (ok) ok = s.finish();
    EXPECT_FALSE(ok);
    std::fclose(full);
  }
}

}  // namespace
