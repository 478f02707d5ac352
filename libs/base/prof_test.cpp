/*
 * Checks the profiler's switch, bucket order, summing and report text, with real sleeps giving
 * lower bounds for the times. The switch is global and buckets outlive a test, so tests that turn
 * profiling on empty the buckets first and turn it off at the end.
 */
#include "base/prof.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

using namespace qlm::base;

namespace {

TEST(Profiler, CountsNothingWhileOff) {
  prof_report(1);  // start empty, whichever test ran before
  profiling_on = false;
  prof_begin_frame();
  prof_lap("advance");
  EXPECT_TRUE(prof_buckets().empty());
}

TEST(Profiler, BucketsKeepFirstAppearanceOrderAndAddRepeatedLabels) {
  profiling_on = true;
  prof_report(1);  // start empty
  prof_begin_frame();
  prof_lap("advance");
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  prof_lap("poll");
  const double poll_once = prof_buckets().at(1).second;
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Matching labels by address would open a third bucket here.
  prof_lap(std::string_view("poll_x").substr(0, 4));  // same bytes, another text
  ASSERT_EQ(prof_buckets().size(), 2u);
  EXPECT_EQ(prof_buckets()[0].first, "advance");
  EXPECT_EQ(prof_buckets()[1].first, "poll");
  EXPECT_GE(poll_once, 0.002);
  EXPECT_GE(prof_buckets()[1].second, poll_once + 0.002);

  const std::string report = prof_report(2);
  EXPECT_EQ(report.rfind("advance ", 0), 0u);
  EXPECT_NE(report.find(", poll "), std::string::npos);
  EXPECT_TRUE(prof_buckets().empty());
  profiling_on = false;
}

TEST(Profiler, ReportShowsMillisecondsPerFrame) {
  profiling_on = true;
  prof_report(1);
  prof_begin_frame();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  prof_lap("rest");
  const double seconds = prof_buckets().at(0).second;
  const std::string report = prof_report(4);
  // Sleeps overrun by varying amounts, so the expected text comes from the measured seconds;
  // exactly 0.020 s over 4 frames would read 5.000.
  EXPECT_EQ(report, fmt::format("rest {:.3f}", seconds * 1000 / 4));
  EXPECT_EQ(prof_report(0), "");
  profiling_on = false;
}

}  // namespace
