/*
 * Writes pictures with write_picture and judges the files it leaves: single header bytes, pixels
 * read back, and whole files held against those of the library's own writers. Each test works in
 * its own TempDir, so the list of names there also shows whether a write left anything extra
 * behind. The failure test relies on the results 0 for written, -1 for an error and -2 for a
 * callback that said no, and expects the old file to survive both kinds of failure.
 */
#include "document/picture_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "document/ca_target.h"
#include "tests/allegro_test_env.h"
#include "tests/document/file_size_limit.h"
#include "tests/library_writers.h"
#include "tests/same_picture.h"
#include "tests/temp_dir.h"

namespace {

// Runs while statics are initialised, so the environment is registered before the first test
// starts. GoogleTest owns the object from then on, so it must not be deleted here.
const auto* const allegro_env = ::testing::AddGlobalTestEnvironment(new AllegroNoDisplay);

// A picture where every pixel differs from its neighbours.
void fill_pattern(BITMAP* b) {
  CA_TARGET t(b);
  // Red follows x, green follows y and blue follows their sum, so swapped axes or channels show
  // up. Pixel (1, 0) is 0x25000B and pixel (0, 1) is 0x00350B.
  for (int y = 0; y < b->h; ++y)
    for (int x = 0; x < b->w; ++x)
      t.put_rgb(x, y, ((x * 37) & 0xFF) << 16 | ((y * 53) & 0xFF) << 8 | ((x + y) * 11 & 0xFF));
}

unsigned byte_at(const std::string& bytes, size_t i) {
  // 0x100 is one above the largest byte, so an index past the end compares unequal to every byte
  // value. The cast keeps bytes from 0x80 up from turning negative where char is signed.
  return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100;
}

std::vector<std::string> sorted_names(const TempDir& dir) {
  std::vector<std::string> names = dir.names();
  // Sorted so that comparing with a fixed list does not depend on the order in which the folder
  // gives its names.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PictureFile, FormatFromTheExtension) {
  const struct {
    const char* path;
    bool known;
    PICTURE_FORMAT format;
  } cases[] = {
      {"a.bmp", true, PICTURE_BMP},  {"/x/y.PCX", true, PICTURE_PCX},
      {"b.Tga", true, PICTURE_TGA},  {"c.png", false, PICTURE_BMP},
      {"bmp", false, PICTURE_BMP},   {"dir.bmp/file", false, PICTURE_BMP},
      {"x.bmp.txt", false, PICTURE_BMP}, {"", false, PICTURE_BMP},
  };
  for (const auto& c : cases) {
    PICTURE_FORMAT f = PICTURE_BMP;
    EXPECT_EQ(picture_format_of(c.path, f), c.known) << c.path;
    // For an unknown extension only the result counts; the format in those table rows is a filler
    // and is not compared.
    if (c.known) {
      EXPECT_EQ(f, c.format) << c.path;
    }
  }
}

TEST(PictureFile, TrueColourPicturesAreWrittenOpaqueIn24Bits) {
  TempDir dir;
  for (int depth : {32, 24, 16}) {
    // Thirteen pixels of three bytes make 39, and a BMP row must end on a multiple of four, so one
    // byte of padding follows.
    TestBitmap picture(13, 7, depth);  // an odd width needs row padding in BMP
    ASSERT_NE(picture.bmp, nullptr);
    fill_pattern(picture.bmp);
    SCOPED_TRACE(depth);

    ASSERT_EQ(write_picture(dir.file("p.tga").c_str(), picture.bmp, PICTURE_TGA, nullptr), 0);
    const std::string tga = dir.read("p.tga");
    EXPECT_EQ(byte_at(tga, 2), 2u);            // true colour, uncompressed
    EXPECT_EQ(byte_at(tga, 16), 24u);          // bits per pixel
    EXPECT_EQ(byte_at(tga, 17) & 0x0Fu, 0u);   // no alpha bits
    expect_same_picture(dir.file("p.tga"), picture.bmp);

    ASSERT_EQ(write_picture(dir.file("p.bmp").c_str(), picture.bmp, PICTURE_BMP, nullptr), 0);
    // The 14-byte file header is followed by the info header, whose bit count stands 14 bytes in,
    // hence offset 28.
    EXPECT_EQ(byte_at(dir.read("p.bmp"), 28), 24u);  // biBitCount
    expect_same_picture(dir.file("p.bmp"), picture.bmp);

    ASSERT_EQ(write_picture(dir.file("p.pcx").c_str(), picture.bmp, PICTURE_PCX, nullptr), 0);
    const std::string pcx = dir.read("p.pcx");
    EXPECT_EQ(byte_at(pcx, 3), 8u);   // bits per plane
    EXPECT_EQ(byte_at(pcx, 65), 3u);  // planes
    expect_same_picture(dir.file("p.pcx"), picture.bmp);
  }
  // Nine writes went to three names, so from the second depth on each replaced an existing file,
  // and none left another file beside it.
  EXPECT_EQ(sorted_names(dir), (std::vector<std::string>{"p.bmp", "p.pcx", "p.tga"}));
}

TEST(PictureFile, EightBitPicturesKeepTheirPalette) {
  TempDir dir;
  TestBitmap picture(4, 3, 8);
  ASSERT_NE(picture.bmp, nullptr);
  PALETTE palette;
  // All other entries are black, so a lost palette or a wrong index cannot read back as red.
  for (int i = 0; i < PAL_SIZE; ++i) palette[i] = RGB{0, 0, 0, 0};
  palette[5] = RGB{63, 0, 0, 0};
  clear_to_color(picture.bmp, 5);
  ASSERT_EQ(write_picture(dir.file("p.bmp").c_str(), picture.bmp, PICTURE_BMP, palette), 0);
  EXPECT_EQ(byte_at(dir.read("p.bmp"), 28), 8u);
  BITMAP* back = load_bitmap(dir.file("p.bmp").c_str(), nullptr);
  ASSERT_NE(back, nullptr);
  // Palette components run from 0 to 63, and the full 63 must come back as 255. The whole picture
  // has index 5, so one pixel is enough.
  EXPECT_EQ(CA_TARGET(back).get_rgb(2, 1), 0xFF0000);
  destroy_bitmap(back);
}

// The editor's export writes through the one set of picture writers: its
// files are the library's own writers' byte for byte, at every depth the
// screen may have, in every format, for widths of every row padding, an
// 8-bit picture with its palette (the current one when none is given).
TEST(PictureFile, SameBytesAsTheLibrarysWritersAtEveryDepth) {
  TempDir dir;
  PALETTE palette;
  // Every component stays within 0 to 63 and the three take different courses: entry 1 is 5, 62,
  // 11. The colours repeat after 64 entries.
  for (int i = 0; i < PAL_SIZE; ++i) {
    palette[i].r = static_cast<unsigned char>(i * 5 % 64);
    palette[i].g = static_cast<unsigned char>(63 - i % 64);
    palette[i].b = static_cast<unsigned char>(i * 11 % 64);
    palette[i].filler = 0;
  }
  const struct {
    PICTURE_FORMAT format;
    const char* ext;
  } formats[] = {{PICTURE_BMP, "bmp"}, {PICTURE_PCX, "pcx"}, {PICTURE_TGA, "tga"}};
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {3, 2}, {4, 1}, {5, 7}, {67, 5}, {130, 9}};
  for (int depth : {8, 15, 16, 24, 32}) {
    for (const auto& size : sizes) {
      TestBitmap picture(size.first, size.second, depth);
      ASSERT_NE(picture.bmp, nullptr);
      // PCX marks a run count by its two top bits, so even a lone 200 (0xC8) needs a count byte
      // before it, while a lone 7 stands for itself. Even rows hold runs of three, as 200, 200,
      // 200, 7, 7, 7.
      if (depth == 8) {
        // Indices in runs and alone, with both top bits set and not.
        for (int y = 0; y < size.second; ++y)
          for (int x = 0; x < size.first; ++x)
            putpixel(picture.bmp, x, y, y % 2 == 0 ? (x / 3 % 2 == 0 ? 200 : 7) : (x * 37 + y) & 255);
      } else {
        fill_pattern(picture.bmp);
      }
      for (const RGB* pal : {static_cast<const RGB*>(palette), static_cast<const RGB*>(nullptr)}) {
        for (const auto& f : formats) {
          SCOPED_TRACE(::testing::Message() << depth << " bits " << size.first << "x"
                                            << size.second << " " << f.ext
                                            << (pal == nullptr ? " current palette" : ""));
          const std::string theirs = dir.file(std::string("lib.") + f.ext);
          const std::string ours = dir.file(std::string("ours.") + f.ext);
          ASSERT_EQ(library_write_picture(theirs, picture.bmp, f.format, pal), 0);
          ASSERT_EQ(write_picture(ours.c_str(), picture.bmp, f.format, pal), 0);
          const std::string want = dir.read(std::string("lib.") + f.ext);
          // Two empty files would be equal, so the reference must hold something. The comparison
          // below is a plain truth test so that a failure prints sizes, not binary data.
          ASSERT_FALSE(want.empty());
          const std::string got = dir.read(std::string("ours.") + f.ext);
          ASSERT_TRUE(got == want) << got.size() << " bytes against " << want.size();
        }
      }
    }
  }
}

TEST(PictureFile, FailuresLeaveAnExistingFileAsItWas) {
  TempDir dir;
  TestBitmap picture(100, 100);
  ASSERT_NE(picture.bmp, nullptr);
  fill_pattern(picture.bmp);
  const std::string old_bytes = "the previous picture";
  const std::string target = dir.write("old.tga", old_bytes);
  std::filesystem::create_directory(dir.file("folder.bmp"));

  {
    // The picture has 10000 pixels, so even at one byte each it cannot fit into 4000 bytes. The
    // block ends the limit before the next writes, which must fail for their own reasons.
    FileSizeLimit limit(4000);  // the disk fills up half-way through the picture
    EXPECT_EQ(write_picture(target.c_str(), picture.bmp, PICTURE_TGA, nullptr), -1);
    EXPECT_EQ(errno, EFBIG);
  }
  // The callback's refusal has a result of its own, -2, so a caller can tell a stop from an error.
  EXPECT_EQ(write_picture(target.c_str(), picture.bmp, PICTURE_TGA, nullptr, [] { return false; }),
            -2);
  EXPECT_EQ(write_picture(dir.file("folder.bmp").c_str(), picture.bmp, PICTURE_BMP, nullptr), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(write_picture(dir.file("no/such/a.bmp").c_str(), picture.bmp, PICTURE_BMP, nullptr),
            -1);
  EXPECT_EQ(write_picture("", picture.bmp, PICTURE_BMP, nullptr), -1);
  EXPECT_EQ(write_picture(dir.file("none.bmp").c_str(), nullptr, PICTURE_BMP, nullptr), -1);
  EXPECT_EQ(dir.read("old.tga"), old_bytes);
  // Neither a partial file nor none.bmp may have appeared after all these failures.
  EXPECT_EQ(sorted_names(dir), (std::vector<std::string>{"folder.bmp", "old.tga"}));

  // Once nothing is in the way the old file is replaced.
  ASSERT_EQ(write_picture(target.c_str(), picture.bmp, PICTURE_TGA, nullptr, [] { return true; }),
            0);
  expect_same_picture(target, picture.bmp);
  EXPECT_EQ(sorted_names(dir), (std::vector<std::string>{"folder.bmp", "old.tga"}));
}

}  // namespace
