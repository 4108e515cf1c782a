// The empty-canvas picture and its line against Allegro's own drawing,
// pixel for pixel: the picture as the editor drew it with the library's
// primitives before there was one drawing of it for every program.
#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/ca_target.h"
#include "document/render.h"
#include "document/empty_canvas.h"
#include "tests/allegro_test_env.h"

namespace {

const auto* const allegro_env = ::testing::AddGlobalTestEnvironment(new AllegroNoDisplay);

// White, a black frame and both diagonals, with the library's primitives.
void draw_with_the_library(BITMAP* bitmap) {
  const int depth = bitmap_color_depth(bitmap);
  const int white = makecol_depth(depth, 255, 255, 255);
  const int black = makecol_depth(depth, 0, 0, 0);
  const int right = bitmap->w - 1;
  const int bottom = bitmap->h - 1;
  clear_to_color(bitmap, white);
  rect(bitmap, 0, 0, right, bottom, black);
  line(bitmap, 0, 0, right, bottom, black);
  line(bitmap, 0, bottom, right, 0, black);
}

// Counts the pixels where the bitmap and the red, green, blue bytes differ,
// naming the first few.
int differences(BITMAP* bmp, const std::vector<unsigned char>& rgb) {
  CA_TARGET target(bmp);
  int count = 0;
  for (int y = 0; y < bmp->h; ++y) {
    for (int x = 0; x < bmp->w; ++x) {
      const unsigned char* p = &rgb[(static_cast<size_t>(y) * bmp->w + x) * 3];
      const int ours = (p[0] << 16) | (p[1] << 8) | p[2];
      if (target.get_rgb(x, y) != ours && ++count <= 3)
        ADD_FAILURE() << "differs at " << x << "," << y;
    }
  }
  return count;
}

TEST(EmptyCanvas, SameAsTheEditorsAtEverySize) {
  struct Size {
    int w, h;
  };
  std::vector<Size> sizes;
  for (int w = 1; w <= 40; ++w)
    for (int h = 1; h <= 40; ++h) sizes.push_back({w, h});
  const Size far_apart[] = {{1, 1000}, {1000, 1}, {2, 1000}, {1000, 2}, {4096, 3},
                            {3, 4096}, {997, 13},  {13, 997},  {641, 479}, {320, 240},
                            {1001, 1000}};
  sizes.insert(sizes.end(), std::begin(far_apart), std::end(far_apart));
  for (const Size& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    TestBitmap bitmap(s.w, s.h);
    ASSERT_NE(bitmap.bmp, nullptr);
    clear_to_color(bitmap.bmp, makecol(12, 34, 56));
    draw_with_the_library(bitmap.bmp);
    std::vector<unsigned char> rgb(static_cast<size_t>(s.w) * s.h * 3, 0x5A);
    empty_canvas_rgb(rgb.data(), s.w, s.h);
    ASSERT_EQ(differences(bitmap.bmp, rgb), 0);
    // And the editor's bitmaps get the very same picture.
    TestBitmap editors(s.w, s.h);
    ASSERT_NE(editors.bmp, nullptr);
    clear_to_color(editors.bmp, makecol(12, 34, 56));
    draw_empty_canvas(editors.bmp);
    ASSERT_EQ(differences(editors.bmp, rgb), 0);
  }
}

TEST(EmptyCanvas, LineChoosesAllegrosPixelsInEveryDirection) {
  const int side = 23;
  TestBitmap bitmap(side, side);
  ASSERT_NE(bitmap.bmp, nullptr);
  const int white = makecol(255, 255, 255);
  const int black = makecol(0, 0, 0);
  // Every pair of ends on a few rows and columns: all eight directions,
  // ties, single points, straight lines, and each line in both directions.
  const int coordinates[] = {0, 1, 2, 5, 8, 11, 14, 17, 21, 22};
  std::vector<std::pair<int, int>> points;
  for (int x : coordinates)
    for (int y : coordinates) points.push_back({x, y});
  int lines = 0;
  for (const auto& a : points) {
    for (const auto& b : points) {
      clear_to_color(bitmap.bmp, white);
      line(bitmap.bmp, a.first, a.second, b.first, b.second, black);
      std::vector<unsigned char> rgb(side * side * 3, 0xFF);
      empty_canvas_line(a.first, a.second, b.first, b.second, [&rgb](int x, int y) {
        for (int i = 0; i < 3; ++i) rgb[(static_cast<size_t>(y) * side + x) * 3 + i] = 0;
      });
      SCOPED_TRACE(::testing::Message() << "(" << a.first << "," << a.second << ") to ("
                                        << b.first << "," << b.second << ")");
      ASSERT_EQ(differences(bitmap.bmp, rgb), 0);
      ++lines;
    }
  }
  EXPECT_EQ(lines, 100 * 100);
}

TEST(EmptyCanvas, NothingForNoPicture) {
  std::vector<unsigned char> rgb(12, 0x5A);
  empty_canvas_rgb(rgb.data(), 0, 4);
  empty_canvas_rgb(rgb.data(), 2, -2);
  empty_canvas_rgb(nullptr, 2, 2);
  for (unsigned char b : rgb) EXPECT_EQ(b, 0x5A);
}

}  // namespace
