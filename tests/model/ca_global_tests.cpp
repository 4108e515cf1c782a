/*
 * Tests the packed colour helpers, the colour accumulator and the CA_GLOBAL element. Contributions
 * go into a CA_ACCUM as unbounded doubles, and range limits apply only when the sum is turned into
 * an 8-bit, dithered or 16-bit colour. For CA_GLOBAL the tests follow a text line through
 * parse_line into the fields and back out through to_text, then check what contribute does with
 * those fields. The last tests cover needs_update, which compares the canvas size with the cached
 * one and uses up the dirty flag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/ca_colour.h"
#include "model/ca_global.h"

namespace {

// Exposes the protected state that the text and geometry rules are about.
struct GlobalProbe : CA_GLOBAL {
  using CA_GLOBAL::b;
  using CA_GLOBAL::cached_h;
  using CA_GLOBAL::cached_w;
  using CA_GLOBAL::dirty;
  using CA_GLOBAL::g;
  using CA_GLOBAL::mode;
  using CA_GLOBAL::r;
  using CA_GLOBAL::strength;
};

TEST(PackedColour, PacksClampsAndSplits) {
  EXPECT_EQ(pack_rgb(255, 128, 1), 0xFF8001);
  // Each channel is clamped before packing, so 300 and 256 become 255 and -5 becomes 0. Without
  // that, an oversized channel would spill into its neighbour's bits.
  EXPECT_EQ(pack_rgb(300, -5, 256), 0xFF00FF);
  const int v = 0x12AB7F;
  EXPECT_EQ(colour_r(v), 0x12);
  EXPECT_EQ(colour_g(v), 0xAB);
  EXPECT_EQ(colour_b(v), 0x7F);
  // The arguments read as low, value, high: 10 held to 0..9 gives 9.
  EXPECT_EQ(clamp_int(0, -1, 9), 0);
  EXPECT_EQ(clamp_int(0, 10, 9), 9);
  EXPECT_DOUBLE_EQ(clamp_double(0.0, 254.5, 255.0), 254.5);
}

// The fraction is dropped, not rounded: 254.9 gives 0xFE. Clamping has to come before the
// conversion to int, because converting a double such as 1e12 or an infinity to int is undefined
// in C++. NaN compares false with everything, so it needs a defined result too, which is 0.
TEST(Accumulator, ToColourTruncatesAndClamps) {
  struct Case {
    double r, g, b;
    int expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {254.9, -3.0, 300.0, 0xFE00FF},
      {1e12, 0.0, 0.0, 0xFF0000},
      {0.99, 255.0, 254.999, 0x00FFFE},
      {nan, inf, -inf, 0x00FF00},
      {-0.5, 1e300, -1e300, 0x00FF00},
  };
  for (const Case& c : cases) {
    CA_ACCUM acc;
    acc.r = c.r;
    acc.g = c.g;
    acc.b = c.b;
    EXPECT_EQ(acc.to_colour(), c.expected) << c.r << " " << c.g << " " << c.b;
  }
}

// The 16-bit rule: the sum times 257, rounded to the nearest with halves
// going up, kept to 0..65535, not a number giving 0.
TEST(Accumulator, DeepChannelRule) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Halves decide several cases: 0.5 * 257 = 128.5 gives 129, and 127.5 * 257 = 32767.5 gives
  // 32768. Near the top, 254.998 * 257 is about 65534.49 and gives 65534, while 254.999 gives
  // about 65534.74 and so 65535.
  const struct {
    double sum;
    int expected;
  } cases[] = {
      {0.0, 0},           {0.5, 129},          {254.5, 65407},      {255.0, 65535},
      {-3.0, 0},          {-0.001, 0},         {300.0, 65535},      {1e300, 65535},
      {nan, 0},           {inf, 65535},        {-inf, 0},           {1.0, 257},
      {127.5, 32768},     {0.001, 0},          {0.002, 1},          {254.999, 65535},
      {1.0 / 257.0, 1},   {0.5 / 257.0, 1},    {0.49 / 257.0, 0},   {254.998, 65534},
      {100.25, 25764},    {-0.0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deep_channel(c.sum), c.expected) << c.sum;
    CA_ACCUM acc;
    acc.r = c.sum;
    // Green gets the mirrored sum, so that a mix-up of channels shows in nearly every case.
    acc.g = 255.0 - c.sum;
    acc.b = c.sum;
    const CA_DEEP_COLOUR deep = to_deep_colour(acc);
    EXPECT_EQ(deep_r(deep), c.expected) << c.sum;
    EXPECT_EQ(deep_g(deep), deep_channel(255.0 - c.sum)) << c.sum;
    EXPECT_EQ(deep_b(deep), c.expected) << c.sum;
  }
  // A packed colour at 16 bits: each channel times 257.
  EXPECT_EQ(deep_of_colour(0x12FF00), pack_deep(0x12 * 257, 65535, 0));
}

// 10.8 + 0.25 = 11.05 gives 11, but 10.7 + 0.25 = 10.95 still gives 10. With a threshold below 1 a
// whole sum such as 10.0 never moves up, so exact colours stay free of dither noise.
TEST(Accumulator, DitheredColourAddsTheThresholdBeforeTruncating) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double sum, threshold;
    int expected;
  } cases[] = {
      {10.8, 0.25, 11},  {10.7, 0.25, 10}, {10.0, 0.0, 10},   {10.0, 0.999, 10},
      {9.001, 0.999, 10}, {254.9, 0.5, 255}, {300.0, 0.1, 255}, {-0.3, 0.25, 0},
      {-0.3, 0.9, 0},    {0.2, 0.9, 1},     {nan, 0.5, 0},
  };
  for (const auto& c : cases) {
    CA_ACCUM acc;
    acc.r = c.sum;
    acc.g = 0.0;
    acc.b = 255.0;
    // Only red varies. Green at 0 and blue at 255 must come out unchanged under every threshold.
    EXPECT_EQ(to_dithered_colour(acc, c.threshold),
              (c.expected << 16) | 255)
        << c.sum << " + " << c.threshold;
  }
}

TEST(Accumulator, SetFromColourAndAdd) {
  CA_ACCUM acc;
  acc.set_from_colour(0x10FF03);
  EXPECT_EQ(acc.r, 16.0);
  EXPECT_EQ(acc.g, 255.0);
  EXPECT_EQ(acc.b, 3.0);
  // Adding does not clamp: 16 - 20 stays at -4, so the result does not depend on the order in
  // which elements add and subtract.
  acc.add_r(-20.0);
  acc.add_g(0.5);
  acc.add_b(1.25);
  EXPECT_EQ(acc.r, -4.0);
  EXPECT_EQ(acc.g, 255.5);
  EXPECT_EQ(acc.b, 4.25);
  acc.clear();
  EXPECT_EQ(acc.to_colour(), 0);
}

TEST(TypeTables, NamesAndInvalidIds) {
  // The position in this array is the type id, so the order matters.
  const char* names[] = {"GLOBAL", "POINT",      "POINTE", "HBAR",    "VBAR",
                         "BAR",    "POLYNOMIAL", "CIRCLE", "CIRCLEF", "ELLIPSE"};
  for (int id = 0; id < 10; ++id) EXPECT_STREQ(type_name(id), names[id]);
  EXPECT_STREQ(type_name(10), "invalid type id!");
  EXPECT_STREQ(type_name(-1), "invalid type id!");
  EXPECT_STREQ(mode_name(0), "ATTRACT");
  EXPECT_STREQ(mode_name(1), "ABSORB");
  EXPECT_STREQ(mode_name(2), "invalid mode id!");
  EXPECT_STREQ(mode_name(-7), "invalid mode id!");
}

TEST(GlobalText, DefaultLineAndLabel) {
  CA_GLOBAL a;
  EXPECT_EQ(a.get_type(), 0);
  // The written line begins with a separator, which parse_line skips when the line is read back.
  EXPECT_EQ(a.to_text(), ", ATTRACT, 255, 255, 255, 1.00000000");
  EXPECT_EQ(a.describe(), "i 1.00");
}

// Any mix of commas, semicolons, spaces and tabs counts as one separator, also at the start and
// end of the line. Empty fields therefore cannot be expressed.
TEST(GlobalText, SeparatorRunsReadTheSame) {
  const char* rests[] = {
      "ATTRACT,12,34,56,0.75",
      "ATTRACT 12 34 56 0.75",
      ";ATTRACT;\t12,,34,56 ,0.75",
      "  ,ATTRACT , ; 12\t\t34;;56,,,0.75,",
  };
  for (const char* rest : rests) {
    CA_GLOBAL a;
    ASSERT_EQ(a.parse_line(rest), 0) << rest;
    EXPECT_EQ(a.to_text(), ", ATTRACT, 12, 34, 56, 0.75000000") << rest;
  }
}

// As with %i, the prefix picks the base: 0x10 is 16 and 010 is octal 8. Reading stops at the first
// character that does not fit, so 255x gives 255 and 7.9 gives 7, and the result is then clamped
// to 0..255.
TEST(GlobalText, ColourTokensFollowPercentI) {
  struct Case {
    const char* token;
    int expected;
  };
  const Case cases[] = {{"300", 255}, {"-5", 0},   {"0x10", 16}, {"010", 8},
                        {"255x", 255}, {"7.9", 7}, {"+3", 3},    {"0XfF", 255}};
  for (const Case& c : cases) {
    GlobalProbe a;
    const std::string rest = std::string("ABSORB, ") + c.token + ", 1, 2, 3";
    ASSERT_EQ(a.parse_line(rest), 0) << c.token;
    EXPECT_EQ(a.r, c.expected) << c.token;
    // The unread tail of the first token must not slip into the next field, so green is still 1
    // after 7.9 or 255x.
    EXPECT_EQ(a.g, 1);
    EXPECT_EQ(a.b, 2);
    EXPECT_EQ(a.strength, 3.0);
    EXPECT_EQ(a.mode, 1);
  }
}

// Fields are stored one by one and nothing is rolled back on failure. In "ABSORB,1,x2,3,4" the
// mode and red are kept, while green, blue and strength stay at their defaults. The mode word must
// match whole and in upper case.
TEST(GlobalText, FailuresKeepWhatWasReadBefore) {
  struct Case {
    const char* rest;
    int mode, r, g, b;
    double strength;
  };
  // Each parse starts from the defaults (mode 0, white, strength 1).
  const Case cases[] = {
      {"", 0, 255, 255, 255, 1.0},
      {" ,;\t", 0, 255, 255, 255, 1.0},
      {"attract,1,2,3,4", 0, 255, 255, 255, 1.0},
      {"ATTRACTX,1,2,3,4", 0, 255, 255, 255, 1.0},
      {"ABSORB,1,2,3", 1, 1, 2, 3, 1.0},
      {"ABSORB,1,x2,3,4", 1, 1, 255, 255, 1.0},
      {"ABSORB,1,2,3,strong", 1, 1, 2, 3, 1.0},
      {"ABSORB,-,2,3,4", 1, 255, 255, 255, 1.0},
  };
  for (const Case& c : cases) {
    GlobalProbe a;
    EXPECT_EQ(a.parse_line(c.rest), -1) << c.rest;
    EXPECT_EQ(a.mode, c.mode) << c.rest;
    EXPECT_EQ(a.r, c.r) << c.rest;
    EXPECT_EQ(a.g, c.g) << c.rest;
    EXPECT_EQ(a.b, c.b) << c.rest;
    EXPECT_EQ(a.strength, c.strength) << c.rest;
  }
}

TEST(GlobalText, OddNumbersAndExtraTokens) {
  GlobalProbe a;
  ASSERT_EQ(a.parse_line("ATTRACT,1,2,3,-2.5,extra,9,9"), 0);
  EXPECT_EQ(a.strength, -2.5);
  EXPECT_EQ(a.to_text(), ", ATTRACT, 1, 2, 3, -2.50000000");

  ASSERT_EQ(a.parse_line("ATTRACT,1,2,3,1e-3"), 0);
  EXPECT_EQ(a.strength, 1e-3);
  ASSERT_EQ(a.parse_line("ATTRACT,1,2,3,nan"), 0);
  EXPECT_TRUE(std::isnan(a.strength));
  ASSERT_EQ(a.parse_line("ATTRACT,1,2,3,inf"), 0);
  EXPECT_TRUE(std::isinf(a.strength));
  EXPECT_EQ(a.to_text(), ", ATTRACT, 1, 2, 3, inf");
  ASSERT_EQ(a.parse_line("ATTRACT,1,2,3,1e300"), 0);
  // 1e300 prints 301 digits before the point, then the point and 8 decimals, which makes the 9. A
  // short fixed buffer would not hold this line.
  EXPECT_EQ(a.to_text().size(), std::string(", ATTRACT, 1, 2, 3, ").size() + 301 + 9);
}

TEST(GlobalText, HostileLinesDoNotCrash) {
  std::string many = "ATTRACT";
  for (int i = 0; i < 20000; ++i) many += ",7";
  std::string bytes = "ATTRACT,\xC3\xA9\xFF,1,2,3";
  std::string huge = "ATTRACT,99999999999999999999999,-99999999999999999999999,1,1e999999";
  // The explicit length of 16 keeps the zero byte and the text after it in the string; without it
  // the string would end at ATTRACT.
  const std::string rests[] = {many, bytes, huge, std::string("ATTRACT\0,1,2,3,4", 16)};
  const int expected[] = {0, -1, 0, -1};
  for (size_t i = 0; i < 4; ++i) {
    GlobalProbe a;
    EXPECT_EQ(a.parse_line(rests[i]), expected[i]) << i;
    EXPECT_GE(a.r, 0);
    EXPECT_LE(a.r, 255);
    EXPECT_GE(a.g, 0);
    EXPECT_LE(a.g, 255);
  }
}

TEST(GlobalText, WrittenLineReadsBack) {
  GlobalProbe a;
  ASSERT_EQ(a.parse_line("ABSORB, 0, 128, 255, 0.123456789"), 0);
  GlobalProbe b;
  ASSERT_EQ(b.parse_line(a.to_text()), 0);
  EXPECT_EQ(b.to_text(), a.to_text());
  // Strength is written with 8 decimals, so 0.123456789 comes back as 0.12345679. The text is
  // stable from then on, though the number is not the original one.
  EXPECT_EQ(b.strength, 0.12345679);
  EXPECT_EQ(b.mode, 1);
}

// Mode 0 adds colour times strength, here 100 * 0.5 = 50 for red. Mode 1 takes the same amount
// away at another pixel, which brings the uncleared sum back to zero, and an unknown mode leaves
// it untouched.
TEST(GlobalContribute, ModesAddSubtractOrNothing) {
  GlobalProbe a;
  a.set_rgb(100, 50, 10);
  a.set_strength(0.5);
  CA_ACCUM acc;
  a.contribute(3, 4, acc);
  EXPECT_EQ(acc.r, 50.0);
  EXPECT_EQ(acc.g, 25.0);
  EXPECT_EQ(acc.b, 5.0);
  a.set_mode(1);
  a.contribute(0, 0, acc);
  EXPECT_EQ(acc.to_colour(), 0);
  a.set_mode(2);
  acc.clear();
  a.contribute(0, 0, acc);
  EXPECT_EQ(acc.r, 0.0);
  EXPECT_EQ(acc.g, 0.0);
  EXPECT_EQ(acc.b, 0.0);
}

TEST(GlobalState, AccessorsClampAndNeverMarkDirty) {
  GlobalProbe a;
  EXPECT_TRUE(a.dirty);
  EXPECT_TRUE(a.needs_update(0, 0));
  EXPECT_FALSE(a.dirty);
  a.set_rgb(-1, 256, 77);
  EXPECT_EQ(a.get_r(), 0);
  EXPECT_EQ(a.get_g(), 255);
  EXPECT_EQ(a.get_b(), 77);
  // Unlike the colour channels, the mode is stored as given, even when it names no known mode.
  a.set_mode(5);
  EXPECT_EQ(a.get_mode(), 5);
  a.set_strength(-1e9);
  EXPECT_EQ(a.get_strength(), -1e9);
  EXPECT_FALSE(a.dirty);
  EXPECT_TRUE(a.prepare(10, 10, nullptr, 250.0, 0));
}

// A true answer also stores the new size and clears dirty, so the same question asked again gives
// false. A caller must act on the first true answer, as it is not repeated.
TEST(GlobalState, NeedsUpdateOnlyOnChange) {
  GlobalProbe a;
  EXPECT_TRUE(a.needs_update(640, 480));
  EXPECT_EQ(a.cached_w, 640);
  EXPECT_EQ(a.cached_h, 480);
  EXPECT_FALSE(a.needs_update(640, 480));
  EXPECT_TRUE(a.needs_update(640, 481));
  EXPECT_FALSE(a.needs_update(640, 481));
  a.dirty = true;
  EXPECT_TRUE(a.needs_update(640, 481));
  EXPECT_FALSE(a.dirty);
}

}  // namespace
