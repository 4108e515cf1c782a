// The render adds each attractor's share to a run of pixels at once, and
// where a type's estimate of its share is good enough for the picture it
// adds that instead of the exact share. These tests hold the render to the
// plain pixel-by-pixel sum of every attractor's exact contribution: every
// picture must come out the same to the last bit, whatever the estimates'
// slack, the thread count or the background.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/ca_list.h"
#include "document/ca_memory_raster.h"
#include "model/ca_colour.h"

namespace {

// The picture as one pixel at a time would give it: for each pixel the
// background's share, then every attractor's exact contribution in order.
std::vector<int> plain_picture(CA_LIST& list, int w, int h, double background_weight,
                               const std::vector<int>& background) {
  std::vector<int> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * w + x;
      CA_ACCUM acc;
      if (background_weight != 0.0) {
        acc.add_r(colour_r(background[at]) * background_weight);
        acc.add_g(colour_g(background[at]) * background_weight);
        acc.add_b(colour_b(background[at]) * background_weight);
      }
      for (int i = 0; i < list.count(); ++i) list.get(i)->contribute(x, y, acc);
      out[at] = acc.to_colour();
    }
  }
  return out;
}

TEST(RenderRows, EstimatesNeverChangeAPixel) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int w, h;
  };
  const Case cases[] = {
      {"one of each type",
       {"GLOBAL,ATTRACT,255,128,0,1.0", "POINT,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.5",
        "POINTE,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.8,0.4,30",
        "HBAR,ATTRACT,0,255,0,1.0,1.0,0.5,0.2", "VBAR,ABSORB,0,0,255,1.0,2.0,0.5,0.2",
        "BAR,ATTRACT,255,0,0,1.0,1.0,0.5,0.5,30,0.2",
        "POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.5,0.5,0.125,0,0.1,TOFUNCTIONVALUE,2,1,0,0",
        "POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.5,0.5,0.125,0,0.1,TOCURVE,2,1,0,0",
        "CIRCLE,ATTRACT,0,255,255,1.0,1.0,0.5,0.5,0.3,0.1",
        "CIRCLEF,ATTRACT,255,0,255,1.0,1.0,0.5,0.5,0.2,0.1",
        "ELLIPSE,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.6,0.4,30,0.1"},
       160, 120},
      // Centres far off the canvas: the estimates' margins are a good part
      // of a colour value, so that many pixels are left to the exact sums.
      {"far centres",
       {"BAR,ATTRACT,255,255,255,1.0,1.0,-2000,0.5,0.01,30",
        "POINTE,ABSORB,255,255,255,0.3,1.0,-700,-700,2000,2000,45",
        "POLYNOMIAL,ATTRACT,255,255,255,1,1,-1500,0.5,0.5,0.01,20,TOFUNCTIONVALUE,1,0,0"},
       96, 64},
      // A bar whose centre lies 400 000 canvas widths off and whose line,
      // turned a little, crosses the canvas: there the exact distance from
      // the arc cosine is off by a tenth of a pixel, and the estimate and
      // the exact share give another colour value in a whole row of pixels.
      // Then each colour channel alone: the other two sums are so far above
      // the colour range that no slack leaves them in doubt, and only the
      // one channel decides.
      {"far bar across the canvas", {"BAR,ATTRACT,255,255,255,1,1,-400000,0.5,0.000025,1"}, 96, 64},
      {"far bar across the canvas, red",
       {"GLOBAL,ATTRACT,0,255,255,4", "BAR,ATTRACT,255,0,0,1,1,-400000,0.5,0.000025,1"}, 96, 64},
      {"far bar across the canvas, green",
       {"GLOBAL,ATTRACT,255,0,255,4", "BAR,ATTRACT,0,255,0,1,1,-400000,0.5,0.000025,1"}, 96, 64},
      {"far bar across the canvas, blue",
       {"GLOBAL,ATTRACT,255,255,0,4", "BAR,ATTRACT,0,0,255,1,1,-400000,0.5,0.000025,1"}, 96, 64},
      // Shares that cancel and sums far beyond the colour range, where the
      // rounding of the sums counts.
      {"large shares",
       {"BAR,ATTRACT,255,255,255,4000,1.0,0.5,0.5,10,0.5",
        "POINTE,ABSORB,255,255,255,3999.5,1.0,0.5,0.5,2,2,10",
        "POLYNOMIAL,ATTRACT,7,7,7,1e6,1,0.5,0.5,0.1,0,0.3,TOFUNCTIONVALUE,1,0.5,0"},
       80, 60},
      {"square fades",
       {"POINT,ATTRACT,255,255,255,1.0,2.0,0.5,0.5,0.5", "VBAR,ABSORB,0,0,255,1.0,2.0,0.5,0.2",
        "CIRCLE,ATTRACT,10,20,30,3.0,2,0.4,0.6,0.2,0.3"},
       101, 67},
  };
  for (const Case& c : cases) {
    CA_LIST list;
    for (const std::string& line : c.lines) ASSERT_EQ(list.add_line(line), 0) << line;
    std::vector<int> background(static_cast<size_t>(c.w) * c.h);
    for (size_t i = 0; i < background.size(); ++i) {
      background[i] = static_cast<int>((i * 2654435761u) & 0xFFFFFF);
    }
    for (const double weight : {0.0, 0.37}) {
      for (const int threads : {1, 3}) {
        SCOPED_TRACE(::testing::Message() << c.what << ", background " << weight << ", "
                                          << threads << " threads");
        list.set_render_threads(threads);
        CA_MEMORY_RASTER raster(c.w, c.h);
        for (int y = 0; y < c.h; ++y) {
          raster.put_row(0, y, background.data() + static_cast<size_t>(y) * c.w, c.w);
        }
        ASSERT_EQ(list.render_all(raster, weight, nullptr, 250.0, nullptr, 250.0), 0);
        const std::vector<int> expected = plain_picture(list, c.w, c.h, weight, background);
        int differ = 0;
        for (size_t i = 0; i < expected.size(); ++i) differ += raster.pixels()[i] != expected[i];
        EXPECT_EQ(differ, 0);
      }
    }
  }
}

}  // namespace
