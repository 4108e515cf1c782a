// The generator's empty-canvas picture and line against Allegro's own
// drawing, pixel for pixel.
#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/ca_target.h"
#include "document/render.h"
#include "generator/empty_canvas.h"
#include "tests/allegro_test_env.h"

namespace {

// Draws the same picture or line twice, once with Allegro into a bitmap and once with the
// generator into a plain array of bytes, and requires that no pixel differs. The differences
// function joins the two sides by turning both into one number per pixel. The last test checks
// that unusable arguments leave the buffer alone.
const auto* const allegro_env = ::testing::AddGlobalTestEnvironment(new AllegroNoDisplay);

// Counts the pixels where the bitmap and the red, green, blue bytes differ,
// naming the first few.
int differences(BITMAP* bmp, const std::vector<unsigned char>& rgb) {
  CA_TARGET target(bmp);
  int count = 0;
  for (int y = 0; y < bmp->h; ++y) {
    for (int x = 0; x < bmp->w; ++x) {
      // Rows follow each other without padding, three bytes a pixel: at width 23, pixel (2,1)
      // starts at byte (23 + 2) * 3 = 75. The cast comes first so that the product is not computed
      // in int.
      const unsigned char* p = &rgb[(static_cast<size_t>(y) * bmp->w + x) * 3];
      const int ours = (p[0] << 16) | (p[1] << 8) | p[2];
      // The increment runs only for a differing pixel, so the count is complete although just the
      // first three are reported.
      if (target.get_rgb(x, y) != ours && ++count <= 3)
        ADD_FAILURE() << "differs at " << x << "," << y;
    }
  }
  return count;
}

TEST(GeneratorEmptyCanvas, SameAsTheEditorsAtEverySize) {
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
    // This colour differs from the 0x5A bytes given to the other side, so a pixel that both sides
    // forgot to draw still counts as a difference.
    clear_to_color(bitmap.bmp, makecol(12, 34, 56));
    draw_empty_canvas(bitmap.bmp);
    std::vector<unsigned char> rgb(static_cast<size_t>(s.w) * s.h * 3, 0x5A);
    talvoric_gen::empty_canvas_rgb(rgb.data(), s.w, s.h);
    ASSERT_EQ(differences(bitmap.bmp, rgb), 0);
  }
}

TEST(GeneratorEmptyCanvas, LineChoosesAllegrosPixelsInEveryDirection) {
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
      // The generator's line hands over one pixel at a time and the callback blackens it without a
      // range check, so the ends must stay within 0 to 22.
      talvoric_gen::line(a.first, a.second, b.first, b.second, [&rgb](int x, int y) {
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

TEST(GeneratorEmptyCanvas, NothingForNoPicture) {
  // Twelve bytes hold a 2 x 2 picture. Zero width, negative height and a null buffer must each
  // return without writing.
  std::vector<unsigned char> rgb(12, 0x5A);
  talvoric_gen::empty_canvas_rgb(rgb.data(), 0, 4);
  talvoric_gen::empty_canvas_rgb(rgb.data(), 2, -2);
  talvoric_gen::empty_canvas_rgb(nullptr, 2, 2);
  for (unsigned char b : rgb) EXPECT_EQ(b, 0x5A);
}

}  // namespace
