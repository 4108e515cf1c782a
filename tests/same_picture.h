// Pixel-for-pixel comparison of a picture file with a bitmap, for the tests
// of everything that writes pictures.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>

#include "document/ca_target.h"

// Every pixel of the picture file equals the expected picture. load_name is
// the name handed to the library when it differs from file (GUI text while
// the editor's text format is on).
inline void expect_same_picture(const std::string& file, BITMAP* expected,
                                const char* load_name = nullptr) {
  BITMAP* got = load_bitmap(load_name != nullptr ? load_name : file.c_str(), nullptr);
  ASSERT_NE(got, nullptr) << file;
  ASSERT_EQ(got->w, expected->w) << file;
  ASSERT_EQ(got->h, expected->h) << file;
  CA_TARGET a(got);
  CA_TARGET b(expected);
  int differences = 0;
  for (int y = 0; y < got->h; ++y)
    for (int x = 0; x < got->w; ++x)
      if (a.get_rgb(x, y) != b.get_rgb(x, y) && ++differences <= 3)
        ADD_FAILURE() << file << " differs at " << x << "," << y;
  EXPECT_EQ(differences, 0) << file;
  destroy_bitmap(got);
}
