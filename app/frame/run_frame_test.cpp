// The order of a frame's phases on each path, observed through the frame's trace, and what the
// game path hands the renderer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "frame/frame_cap.hpp"
#include "frame/frame_fixture.hpp"
#include "frame/frame_values.hpp"
#include "frame/run_frame.hpp"
#include "gfx/graphics.hpp"
#include "render/gpu_null.hpp"
#include "session/answer_clock.hpp"

namespace qlm::app {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The graphics state over the project's own assets on the recording null device.
std::unique_ptr<Graphics> null_graphics(render::gpu::NullDevice** device_out = nullptr) {
  auto device = std::make_unique<render::gpu::NullDevice>();
  if (device_out) *device_out = device.get();
  auto renderer = render::Renderer::create(std::move(device), 1280, 720);
  EXPECT_TRUE(renderer) << renderer.error().text;
  auto started = start_graphics(std::move(renderer).value(), [] {
    return base::Result<assets::AssetSource, assets::AssetError>(
        assets::AssetSource(QLM_SOURCE_DIR "/assets/manifest.json", QLM_SOURCE_DIR "/assets"));
  });
  EXPECT_TRUE(started) << started.error().text;
  return std::move(started).value();
}

struct RunFrame : testing::FrameFixture {
  render::gpu::NullDevice* device = nullptr;

  std::vector<std::string_view> frame() {
    FrameTrace trace;
    run_frame(app, &trace);
    return trace.phases;
  }
};

const std::vector<std::string_view> kCommon = {"clock", "account replies", "update monitor", "sound",
                                               "movement"};

// The common phases, then the input phases and the drawing phases of a path.
std::vector<std::string_view> after_common(std::initializer_list<std::string_view> rest,
                                           std::initializer_list<std::string_view> more = {}) {
  std::vector<std::string_view> all = kCommon;
  all.insert(all.end(), rest);
  all.insert(all.end(), more);
  return all;
}

TEST_F(RunFrame, WithoutGraphicsTheFrameEndsAfterTheMovementInput) {
  EXPECT_THAT(frame(), ElementsAreArray(kCommon));
  enter_game();
  app.session->ended = true;
  app.session->status = "Disconnected: gone";
  EXPECT_THAT(frame(),
              ElementsAre("clock", "ended game", "account replies", "update monitor", "sound", "movement"));
  EXPECT_FALSE(app.session);
  EXPECT_EQ(app.menu.notice, "Disconnected: gone");
  EXPECT_EQ(app.menu.screen, Screen::CharSelect);
}

TEST_F(RunFrame, TheMenuPathPresentsBeforeItsCommands) {
  app.graphics = null_graphics(&device);
  EXPECT_THAT(frame(), ElementsAreArray(after_common({"menu", "menu commands"})));
  EXPECT_EQ(device->submissions.size(), 1u);
  // The main menu announced the version and saved the settings, into the test's own folder.
  EXPECT_TRUE(app.changelog.toast_text);
  EXPECT_TRUE(std::filesystem::exists(app_data.folder / "Quillmoor-pc/settings.txt"));
}

TEST_F(RunFrame, TheGamePathRunsEveryPhaseInOrder) {
  app.graphics = null_graphics(&device);
  enter_game();
  const auto phases = frame();
  const std::vector<std::string_view> playing =
      after_common({"game", "side panel model", "hotkeys", "interactions", "market clicks", "npc panel input",
                    "side panel clicks", "chat texts", "poll", "world step"},
                   {"camera angle", "effects", "world view", "quest board", "side panel", "chat and status",
                    "windows", "pointer", "toast and changelog", "present"});
  EXPECT_THAT(phases, ElementsAreArray(playing));
  const render::Renderer& renderer = app.graphics->renderer;
  EXPECT_EQ(device->submissions.size(), 1u);
  ASSERT_TRUE(renderer.world_marker);
  EXPECT_GT(*renderer.world_marker, 0u) << "the ground and the player were drawn before the marker";
  EXPECT_EQ(renderer.post_filter, render::PostFilter::None);

  // Paused with the options window open: the menu's clicks first, the three overlays last.
  app.paused = true;
  app.options.open_window();
  const std::vector<std::string_view> paused =
      after_common({"game", "pause clicks", "side panel model", "hotkeys", "interactions", "market clicks",
                    "npc panel input", "side panel clicks", "chat texts", "poll", "world step"},
                   {"camera angle", "effects", "world view", "quest board", "side panel", "chat and status",
                    "windows", "pointer", "pause menu", "options window", "toast and changelog", "present"});
  EXPECT_THAT(frame(), ElementsAreArray(paused));
}

TEST_F(RunFrame, WithoutThePlayerInTheWorldNothingOfTheWorldIsDrawn) {
  app.graphics = null_graphics(&device);
  app.set_session(std::move(game));  // connecting: no world yet
  EXPECT_THAT(frame(),
              ElementsAreArray(after_common({"game", "hotkeys", "interactions", "market clicks",
                                             "npc panel input", "side panel clicks", "chat texts", "poll",
                                             "world step", "camera angle", "effects", "chat and status",
                                             "windows", "pointer", "toast and changelog", "present"})));
  EXPECT_FALSE(app.graphics->renderer.world_marker);
}

TEST_F(RunFrame, ReturnHomeFromThePauseMenuEndsTheFrameUnpresented) {
  app.graphics = null_graphics(&device);
  enter_game();
  app.paused = true;
  EXPECT_THAT(frame(), ::testing::Contains("pause menu"));
  ASSERT_EQ(app.pause_regions.size(), 6u) << "drawing the menu replaced its regions";
  const PauseHitRegion home = app.pause_regions[4];
  EXPECT_EQ(home.action, PauseAction::PauseReturnHome);
  app.clicks.push_back({QueuedClick::kPress, home.x + 1, home.y + 1});
  const size_t presented = device->submissions.size();
  EXPECT_THAT(frame(), ElementsAreArray(after_common({"game", "pause clicks"})));
  EXPECT_EQ(device->submissions.size(), presented);
  EXPECT_FALSE(app.session);
  EXPECT_THAT(frame(), ElementsAreArray(after_common({"menu", "menu commands"})));
}

// The cap's wait comes before the frame opens on the answer clock, so that the frame's time (which
// the readers' answers carry while it runs) is the time after the wait.
TEST_F(RunFrame, TheFrameOpensAfterTheCapsWait) {
  app.graphics = null_graphics(&device);
  app.settings.maxFps = 5;  // 200 ms a frame
  app.start = std::chrono::steady_clock::now();
  app.cap_stamp = std::chrono::steady_clock::now();
  const uint32_t before = frame_clock_ms(app.start, std::chrono::steady_clock::now());
  frame();
  EXPECT_GE(app.last_frame_ms, before + 199);
}

// A minimised window waits even without a cap, and under --bench; a visible one under --bench never.
TEST_F(RunFrame, AHiddenWindowWaitsBetweenFrames) {
  app.graphics = null_graphics(&device);
  auto window = std::make_shared<Window>();
  window->is_hidden = [] { return true; };
  window->inner_size = [] { return Size{1280, 720}; };
  window->request_redraw = [] {};
  window->set_title = [](const std::string&) {};
  window->set_pointer_visible = [](bool) {};
  app.window = window;
  for (const bool bench : {false, true}) {
    if (bench) app.bench = BenchStats{std::chrono::steady_clock::now()};
    frame();
    const uint32_t first = app.last_frame_ms;
    frame();
    // Half a period at least: the cap makes up a late wake-up of the first frame in the next wait.
    EXPECT_GE(app.last_frame_ms - first, 1000 / kHiddenWindowFps / 2) << "bench " << bench;
  }
}

}  // namespace
}  // namespace qlm::app
