// A progress callback for tests of long preparations: it records every report
// and can ask the preparation to stop at a chosen call.
#pragma once

#include <gtest/gtest.h>

#include <vector>

struct ProgressReports {
  std::vector<int> remaining;
  std::vector<int> types;
  std::vector<int> indices;
  int stop_at_call = 0;  // 1-based; 0 never stops
};

inline ProgressReports* progress_reports = nullptr;

inline bool record_progress(int remaining, int type_id, int index) {
  progress_reports->remaining.push_back(remaining);
  progress_reports->types.push_back(type_id);
  progress_reports->indices.push_back(index);
  return static_cast<int>(progress_reports->remaining.size()) != progress_reports->stop_at_call;
}

// Points record_progress at this test's own reports.
class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override { progress_reports = &seen; }
  void TearDown() override { progress_reports = nullptr; }
  ProgressReports seen;
};
