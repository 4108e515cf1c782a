// Allegro without a display for the tests that draw: memory bitmaps only.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

class AllegroNoDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
    set_color_depth(32);
  }
};

// Owns one memory bitmap for the length of a test.
struct TestBitmap {
  BITMAP* bmp;
  TestBitmap(int w, int h, int depth = 32) : bmp(create_bitmap_ex(depth, w, h)) {}
  ~TestBitmap() {
    if (bmp != nullptr) destroy_bitmap(bmp);
  }
  TestBitmap(const TestBitmap&) = delete;
  TestBitmap& operator=(const TestBitmap&) = delete;
};
