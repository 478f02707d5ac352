/*
 * Drives finish_frame with a null renderer and a clock that the tests move by hand, so frame rates
 * and intervals come out exact. Results are read from the state, the list of titles set, the files
 * written and the captured log text. Logging and profiling are global, so the fixture sets up its
 * own log and puts both back after each test.
 */
#include "gfx/frame_end.hpp"

#include "base/log.hpp"
#include "base/prof.hpp"
#include "render/null_renderer_fixture.hpp"

#include <gmock/gmock.h>
#include <spdlog/sinks/ostream_sink.h>

#include <filesystem>
#include <sstream>

using namespace qlm::app;
using namespace std::chrono_literals;
using qlm::render::testing::NullRenderer;
namespace fs = std::filesystem;

namespace {

class FrameEnd : public ::testing::Test {
 protected:
  std::ostringstream log_text;
  NullRenderer r;
  FrameEndState state;
  // Starts away from the clock's zero, and both stamps are set to it, so the first frame's length
  // is exactly its step.
  Clock::time_point t = Clock::time_point{} + 1000s;
  std::vector<std::string> titles;
  std::string status;
  fs::path dir;

  void SetUp() override {
    use_log_filter("info");
    state.present_stamp = state.title_stamp = t;
  }
  // The log sink writes into log_text by reference, so logging is set up anew before that member
  // is destroyed.
  void TearDown() override {
    qlm::base::profiling_on = false;
    if (!dir.empty()) fs::remove_all(dir);
    qlm::base::init_logging({"", "never", nullptr});
  }

  void use_log_filter(const std::string& filter) {
    log_text.str("");
    qlm::base::init_logging({filter, "never", std::make_shared<spdlog::sinks::ostream_sink_mt>(log_text)});
  }

  // One frame `step` after the previous one, at now_ms.
  void frame(uint32_t now_ms, Clock::duration step = 16ms) {
    // Time moves before the frame end and stands still during it, so the whole step counts as
    // build time and presenting takes none.
    r->begin_frame();
    t += step;
    FrameEndParts parts{&*r, status, [&](const std::string& title) { titles.push_back(title); },
                        [&] { return t; }};
    finish_frame(state, parts, now_ms);
  }

  std::string temp_file(const char* name) {
    // The process id keeps test runs side by side out of each other's directory; TearDown removes
    // it.
    dir = fs::temp_directory_path() / ("qlm_frame_end_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return (dir / name).string();
  }

  size_t lines_with(const std::string& text) const {
    std::istringstream in(log_text.str());
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(FrameEnd, NothingHappensBeforeTheGraphicsAreReady) {
  FrameEndParts parts{nullptr, "", nullptr, [&] { return t; }};
  finish_frame(state, parts, 100);
  EXPECT_EQ(state.title_frames, 0u);
  EXPECT_EQ(r.device->presents, 0u);
}

TEST_F(FrameEnd, EveryFramePresents) {
  frame(0);
  frame(16);
  EXPECT_EQ(r.device->presents, 2u);
  EXPECT_EQ(state.present_stamp, t);
  EXPECT_FALSE(state.quit);
}

TEST_F(FrameEnd, AFailedPresentIsLoggedAndTheNextFrameTriesAgain) {
  // One scripted timeout: the first frame fails to present, and the second finds the script used
  // up.
  r.device->acquire_script = {qlm::render::gpu::SurfaceStatus::Timeout};
  frame(0);
  EXPECT_EQ(lines_with("present: the surface timed out"), 1u);
  EXPECT_EQ(r.device->presents, 0u);
  frame(16);
  EXPECT_EQ(r.device->presents, 1u);
}

TEST_F(FrameEnd, ShotIsTakenOnTheFirstDueFrameAndEndsTheRun) {
  const std::string path = temp_file("shot.png");
  state.shot_path = path;
  // 0.05 s is 50 ms: the frame at 49 asks for nothing, the one at 50 is due.
  state.shot_after_s = 0.05f;
  frame(49);
  EXPECT_FALSE(r->capture_requested);
  EXPECT_FALSE(state.quit);
  frame(50);
  EXPECT_TRUE(state.quit);
  EXPECT_FALSE(state.shot_failed);
  EXPECT_EQ(state.shot_path, std::nullopt);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(lines_with("saved " + path), 1u);
}

TEST_F(FrameEnd, ShotAfterZeroSavesTheFirstFrame) {
  state.shot_path = temp_file("first.png");
  state.shot_after_s = 0;
  frame(0);
  EXPECT_TRUE(state.quit);
  EXPECT_TRUE(fs::exists(dir / "first.png"));
}

// The capture works here and the save fails, so this covers the error path in save_captured_shot,
// not the one before presenting.
TEST_F(FrameEnd, AShotInAnUnsupportedFormatFailsTheRun) {
  const std::string path = temp_file("shot.bmp");
  state.shot_path = path;
  state.shot_after_s = 0;
  frame(0);
  EXPECT_TRUE(state.quit);
  EXPECT_TRUE(state.shot_failed);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(lines_with(path + ": the image format BMP is not supported"), 1u);
}

TEST_F(FrameEnd, AShotOnASurfaceThatCannotBeReadBackFailsTheRun) {
  qlm::render::gpu::NullDeviceOptions options;
  // Textures that can only be rendered to can't be copied from, so request_capture refuses. The
  // fixture's device pointer has to follow the swapped renderer.
  options.capabilities.usages = qlm::render::gpu::TextureUsage::RenderAttachment;
  NullRenderer unreadable(options);
  r.renderer.swap(unreadable.renderer);
  r.device = unreadable.device;
  state.shot_path = temp_file("never.png");
  state.shot_after_s = 0;
  frame(0);
  EXPECT_TRUE(state.quit);
  EXPECT_TRUE(state.shot_failed);
  EXPECT_EQ(lines_with("--shot: this surface can't be read back"), 1u);
  EXPECT_FALSE(fs::exists(dir / "never.png"));
}

TEST_F(FrameEnd, BenchLogsEveryTwoSeconds) {
  qlm::base::profiling_on = true;
  // Empties buckets left by earlier code, so that the report holds this test's laps alone.
  qlm::base::prof_report(1);
  state.bench = BenchStats{t};
  // Four steps of 500 ms reach exactly 2.0 s on the last frame: one report, 4 / 2 = 2 fps. The
  // quad count is 1, since it describes the last frame and isn't summed.
  for (int i = 0; i < 4; ++i) {
    r->begin_frame();
    r->fill_rect(0, 0, 1, 1, 0, 1);
    t += 500ms;
    finish_frame(state, FrameEndParts{&*r, "", nullptr, [&] { return t; }}, 0);
  }
  EXPECT_EQ(lines_with("bench: 2 fps, build "), 1u) << log_text.str();
  EXPECT_EQ(lines_with("ms, 1 quads, 0 tri verts, 1 draws"), 1u) << log_text.str();
  EXPECT_EQ(lines_with("bench: rest "), 1u) << log_text.str();
  EXPECT_EQ(state.bench->frames, 0u);
  EXPECT_EQ(state.bench->interval_start, t);
  EXPECT_TRUE(qlm::base::prof_buckets().empty());
}

TEST_F(FrameEnd, BenchWithoutInfoLinesRestartsTheIntervalAndKeepsTheBuckets) {
  use_log_filter("warn");
  qlm::base::profiling_on = true;
  qlm::base::prof_report(1);
  state.bench = BenchStats{t};
  // A single step past 2 seconds closes the interval; the sums restart although nothing is
  // printed.
  frame(0, 2100ms);
  EXPECT_EQ(lines_with("bench"), 0u);
  EXPECT_EQ(state.bench->frames, 0u);
  EXPECT_EQ(state.bench->interval_start, t);
  EXPECT_THAT(qlm::base::prof_buckets(), ::testing::SizeIs(2));  // "rest" and "present" kept
}

TEST_F(FrameEnd, TitleShowsTheFrameRateAtMostTwiceASecond) {
  // The ninth frame stands at 0.45 s and is too early; the tenth reaches 0.5 s, and 10 / 0.5 is
  // 20.
  for (int i = 0; i < 10; ++i) frame(0, 50ms);  // 0.5 s: 20 fps
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0], "Zarnhollow - 20 fps, 0 draws");
  EXPECT_EQ(state.window_title, titles[0]);
  EXPECT_EQ(state.title_frames, 0u);
  for (int i = 0; i < 10; ++i) frame(0, 50ms);  // the same rate: not set again
  EXPECT_EQ(titles.size(), 1u);
  EXPECT_EQ(log_text.str(), "");  // no session, no status line
}

TEST_F(FrameEnd, ANewStatusIsLoggedOnce) {
  status = "Connected to Realm";
  for (int i = 0; i < 10; ++i) frame(0, 50ms);
  // Five frames in 0.5 s give 10 fps, so the title changes while the status doesn't, and the log
  // keeps its one line.
  for (int i = 0; i < 5; ++i) frame(0, 100ms);  // 10 fps now
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], "Zarnhollow - 20 fps, 0 draws - Connected to Realm");
  EXPECT_EQ(titles[1], "Zarnhollow - 10 fps, 0 draws - Connected to Realm");
  EXPECT_EQ(lines_with("Connected to Realm"), 1u);
}

}  // namespace
