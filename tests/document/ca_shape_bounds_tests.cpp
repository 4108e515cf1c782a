// Lines whose preparation could run away: an ellipse ring's table and the
// polynomial's curve search are bounded by the work they do, whatever the
// line, and many copies of one shape cost no more than one.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "document/ca_list.h"
#include "model/ca_ellipsep.h"

namespace {

std::thread::id main_thread;
int reports = 0;
bool on_main_thread(int, int, int) {
  EXPECT_EQ(std::this_thread::get_id(), main_thread);
  ++reports;
  return true;
}

std::string label_end(const CA_LIST& list, int index) {
  const std::string label = list.get(index)->describe();
  return label.substr(label.size() - 3);
}

// Each line is either prepared and drawn, or refused at once and marked
// "(!)"; refused lines draw nothing.
TEST(ShapeBounds, EllipseLinesDrawnOrRefused) {
  struct Case {
    const char* line;
    int w, h;
    bool refused;
  };
  const Case cases[] = {
      // Took minutes and hundreds of megabytes: the canvas sees only the
      // hollow inside a ring 12800 pixels wide.
      {"ELLIPSE, ATTRACT, 255, 255, 255, 1, 1, 0.5, 0.5, 200, 200, 0, 30", 64, 48, false},
      {"ELLIPSE,ATTRACT,255,255,0,1,1,.5,.5,1000,.5,0,.08", 64, 48, false},
      {"ELLIPSE,ATTRACT,255,255,0,1,1,.5,.5,1000,.5,0,.08", 640, 480, true},
      {"ELLIPSE, ATTRACT, 255, 255, 255, 1, 1, 0.5, 0.5, 200, 200, 0, 30", 640, 480, true},
      {"ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,0.5,0.5,0,0.25", 640, 480, false},
      {"ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,0.5,0.3,20,0.01", 1024, 1024, false},
  };
  main_thread = std::this_thread::get_id();
  for (const Case& c : cases) {
    CA_LIST list;
    ASSERT_EQ(list.add_line(c.line), 0) << c.line;
    reports = 0;
    ASSERT_TRUE(list.get(0)->prepare(c.w, c.h, on_main_thread, 0.0, 0)) << c.line;
    if (!c.refused) {
      EXPECT_GE(reports, 1);
    }
    EXPECT_EQ(label_end(list, 0), c.refused ? "(!)" : ") .") << c.line << " " << c.w;
    bool drew = false;
    for (int y = 0; y < c.h; y += 3) {
      for (int x = 0; x < c.w; x += 3) {
        CA_ACCUM acc;
        list.get(0)->contribute(x, y, acc);
        if (acc.to_colour() != 0) drew = true;
      }
    }
    if (c.refused) {
      EXPECT_FALSE(drew) << c.line;
    }
  }
}

// A long build reports from the thread that prepares, never from its
// helpers, and a stop there ends it.
TEST(ShapeBounds, ProgressStaysOnTheCallingThread) {
  main_thread = std::this_thread::get_id();
  CA_LIST list;
  ASSERT_EQ(list.add_line("ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,0.7,0.6,30,0.3"), 0);
  reports = 0;
  ASSERT_TRUE(list.get(0)->prepare(1500, 1500, on_main_thread, 0.0, 0));
  EXPECT_GE(reports, 2);
  static int calls;
  calls = 0;
  auto stop_second = [](int, int, int) {
    EXPECT_EQ(std::this_thread::get_id(), main_thread);
    return ++calls < 2;
  };
  static_cast<CA_ELLIPSEP*>(list.get(0))->set_size(0.31);
  EXPECT_FALSE(list.get(0)->prepare(1500, 1500, stop_second, 0.0, 0));
  EXPECT_EQ(label_end(list, 0), "(!)");
}

// Twenty thousand copies of one line hold one table between them.
TEST(ShapeBounds, CopiesOfOneEllipseShareItsTable) {
  const std::string line = "ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,0.5,0.5,0,0.25";
  const size_t before = CA_ELLIPSEP::all_tables_size();
  CA_LIST one;
  ASSERT_EQ(one.add_line(line), 0);
  ASSERT_TRUE(one.get(0)->prepare(320, 240, nullptr, 250.0, 0));
  const size_t single = CA_ELLIPSEP::all_tables_size() - before;
  EXPECT_GT(single, 0u);
  CA_LIST many;
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(many.add_line(line), 0);
  for (int i = 0; i < many.count(); ++i) {
    ASSERT_TRUE(many.get(i)->prepare(320, 240, nullptr, 250.0, i));
  }
  EXPECT_EQ(CA_ELLIPSEP::all_tables_size() - before, single);
  EXPECT_EQ(label_end(many, 19999), ") .");
}

}  // namespace

// Lines the fuzzers found taking minutes or half a gigabyte for a 16 x 12
// canvas: huge or degenerate rings of which the canvas sees a corner. They
// now prepare at once and render.
TEST(ShapeBounds, FuzzFoundEllipsesPrepareAtOnce) {
  const std::string lines[] = {
      "ELLIPSE,ATTRACT,1,2#,3:,0.5,2,0.1,0.cslh!3,93,254,-30,0",
      "ELLIPSEP,ATTRACT,127,1,0.5,0)5,0.3,0.2,30,0.,0.2,30,0360",
      "ELLIPSEP,ATTRACT,255,255,255,1,1,0.5,0)5,0.3,1,0,505,\x81)0",
      "ELLIPSEP,ATTRACT,255,255,255,1,1,0.5,0.5,200,0.001,2147483-48,255,255,253\x0f"
      "0,0.01",
  };
  for (const std::string& line : lines) {
    CA_LIST list;
    ASSERT_EQ(list.add_line(line), 0) << line;
    ASSERT_TRUE(list.get(0)->prepare(16, 12, nullptr, 250.0, 0)) << line;
    EXPECT_LE(CA_ELLIPSEP::all_tables_size(), size_t{64} << 20) << line;
    CA_ACCUM acc;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 16; ++x) list.get(0)->contribute(x, y, acc);
    }
  }
}
