/*
 * Drives handle_app_event with hand-made events and checks what reaches the window, the log, the
 * loop and the input queues. The fixture replaces the window, the graphics start-up and the
 * network with fakes, and holds back posted start-up results so that a test decides when they
 * arrive. Most tests therefore call start_up first, which plays the resume notice and then
 * delivers the held result. Tests about the time in between send the events one by one.
 */
#include "shell/handler.hpp"

#include "base/log.hpp"
#include "client/app_test_support.hpp"
#include "render/gpu_null.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace qlm::app {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A renderer on a device that draws nothing, created at 1280 by 800. Tests that expect another
// surface size thereby prove that the handler resized it.
std::unique_ptr<Graphics> null_graphics() {
  auto renderer = render::Renderer::create(std::make_unique<render::gpu::NullDevice>(), 1280, 800);
  EXPECT_TRUE(renderer.ok());
  auto graphics = std::make_unique<Graphics>(Graphics{.renderer = std::move(*renderer)});
  // The menus draw text from the first frame on.
  const auto read = [](const char* name) {
    std::ifstream in(std::string(QLM_SOURCE_DIR "/assets/fonts/") + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  auto fonts = load_fonts(read("DejaVuSans.ttf"), read("DejaVuSans-Bold.ttf"));
  EXPECT_TRUE(fonts.ok());
  if (fonts) graphics->fonts = std::move(*fonts);
  return graphics;
}

// The order of the members matters: the log, the fake window and the network are declared before
// the app, so they are destroyed after it and stay valid while the app shuts down.
class HandlerTest : public ::testing::Test {
 protected:
  HandlerTest() {
    app.start = Clock::now();
    app.args = {"zarnhollow"};
    // The result is kept instead of being handled straight away, as a real loop would queue it;
    // returning true reports that the loop took it.
    app.proxy = [this](StartupEvent event) {
      posted.push_back(std::move(event));
      return true;
    };
    loop.create_window = [this](const WindowAttributes& a) -> base::Result<std::shared_ptr<Window>> {
      attributes.push_back(a);
      return fake.window();
    };
    loop.start_graphics = [this](const std::shared_ptr<Window>& window) -> StartupResult {
      ++startups;
      // The handler must store the window in the app before it starts the graphics.
      EXPECT_EQ(window, app.window);
      if (startup_error) return base::Error{*startup_error};
      return null_graphics();
    };
    loop.exit = [this] { ++exits; };
  }

  void send(AppEvent event) { handle_app_event(app, std::move(event), loop); }
  // The first resume notice, then the start-up result back through the loop.
  void start_up() {
    send(ResumeNotice{});
    ASSERT_EQ(posted.size(), 1u);
    // The event is moved out and the list emptied before sending, so that anything posted while it
    // is handled would be seen as new.
    StartupEvent event = std::move(posted.front());
    posted.clear();
    send(std::move(event));
  }
  // Only valid once the graphics are installed, since it dereferences them unchecked.
  const render::gpu::SurfaceConfig& surface() { return app.graphics->renderer.config; }
  // The log so far, once the updater (the one thread that logs on its own) has stopped.
  std::string logged() {
    // Joining in the updater's end first means no line can be added while the text is read.
    app.updater.reset();
    return log.text();
  }

  CapturedLog log;
  FakeWindow fake;
  testing::FakeNetwork network;
  App app;
  EventLoop loop;
  std::vector<WindowAttributes> attributes;
  std::vector<StartupEvent> posted;
  std::optional<std::string> startup_error;
  int startups = 0;
  int exits = 0;
};

TEST_F(HandlerTest, TheFirstResumeNoticeCreatesTheWindowAndRunsTheStartUpOnce) {
  // Of two --size options the first one counts.
  app.args = {"zarnhollow", "--size", "1600x900", "--size", "800x600"};
  send(ResumeNotice{});
  send(SuspendNotice{});
  // The window exists by now, so this second notice must return early without another window or
  // start-up.
  send(ResumeNotice{});
  ASSERT_EQ(attributes.size(), 1u);
  EXPECT_EQ(attributes[0].title, "Zarnhollow");
  EXPECT_EQ(attributes[0].physical_size, (Size{1600, 900}));
  EXPECT_TRUE(attributes[0].visible);
  ASSERT_TRUE(attributes[0].icon_rgba);
  EXPECT_EQ(attributes[0].icon_rgba->size(), 32u * 32 * 4);
  EXPECT_EQ((*attributes[0].icon_rgba)[3], 255) << "the icon is fully opaque";
  EXPECT_EQ(startups, 1);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_FALSE(app.graphics) << "the result is installed when it comes back through the loop";
}

TEST_F(HandlerTest, AMalformedSizeGivesTheDefaultSize) {
  for (const char* value : {"1600", "-5x10", "1600x", "1600X900"}) {
    // Without this the handler would find last round's window and create none, leaving the
    // attributes empty.
    app.window.reset();
    attributes.clear();
    app.args = {"zarnhollow", "--size", value};
    send(ResumeNotice{});
    ASSERT_EQ(attributes.size(), 1u);
    EXPECT_EQ(attributes[0].physical_size, std::nullopt) << value;
  }
}

TEST_F(HandlerTest, APendingResumeCreatesTheWindowHidden) {
  // An empty hand-over is enough: the visible attribute depends only on whether one is present.
  app.resume.emplace();
  send(ResumeNotice{});
  ASSERT_EQ(attributes.size(), 1u);
  EXPECT_FALSE(attributes[0].visible);
}

TEST_F(HandlerTest, AStartUpErrorIsLoggedAndEndsTheLoop) {
  startup_error = "no assets found: nowhere";
  start_up();
  EXPECT_THAT(logged(), HasSubstr("startup failed: no assets found: nowhere"));
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(app.startup_failed);
  EXPECT_FALSE(app.graphics);
  // The handler returns before it asks for a redraw, as there is nothing to draw with.
  EXPECT_EQ(fake.redraws, 0);
}

TEST_F(HandlerTest, GraphicsAreInstalledSizedAndTheFirstRedrawRequested) {
  // Differs from the 1280 by 800 of null_graphics, so the sizes below can only come from the
  // window's inner size at installation.
  fake.size = {1000, 700};
  start_up();
  ASSERT_TRUE(app.graphics);
  EXPECT_EQ(surface().width, 1000u);
  EXPECT_EQ(surface().height, 700u);
  EXPECT_EQ(fake.redraws, 1);
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(fake.calls.empty()) << "no placement without a handed-over game";
}

TEST_F(HandlerTest, AZeroSizeLeavesTheSurfaceAlone) {
  start_up();
  send(ResizeEvent{{0, 0}});
  // One zero side is enough to ignore the event, as with a minimized window; had the width been
  // taken, the next check would see 640.
  send(ResizeEvent{{640, 0}});
  EXPECT_EQ(surface().width, 1280u);
  send(ResizeEvent{{640, 480}});
  EXPECT_EQ(surface().width, 640u);
  EXPECT_EQ(surface().height, 480u);
}

TEST_F(HandlerTest, AHandedOverGameIsPlacedDrawnShownAndReported) {
  app.resume.emplace();
  // Position 40,30, size 900 by 600, maximized and fullscreen, in that order.
  app.resume->window = {40, 30, 900, 600, true, true};
  ::testing::internal::CaptureStdout();
  start_up();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "shown\n");
  // The order is the point here: the title call comes from the frame, so its place before "show"
  // proves that a frame ran while the window was still hidden.
  EXPECT_THAT(fake.calls, ::testing::ElementsAre("position 40,30", "size 900x600", "maximize", "fullscreen",
                                                 ::testing::StartsWith("title "), "show", "focus"));
  EXPECT_EQ(surface().width, 900u);
  EXPECT_FALSE(app.resume_placement);
  EXPECT_THAT(logged(), HasSubstr("carrying on from version"));
}

TEST_F(HandlerTest, ThePlacementWrittenForAHandOverIsTheOneTheNewProcessApplies) {
  fake.position = {-8, 20};
  fake.size = {1024, 640};
  fake.maximized = true;
  fake.fullscreen = false;
  const std::shared_ptr<Window> window = fake.window();
  // The negative x must survive, since a window may lie partly left of the screen's origin.
  EXPECT_EQ(window_placement(*window), (WindowState{-8, 20, 1024, 640, true, false}));
}

TEST_F(HandlerTest, APlacementWithoutASizeOnlyMovesTheWindow) {
  app.resume.emplace();
  // The width is 0 and the height is not: a size is requested only when both are non-zero, so the
  // 600 is dropped as well.
  app.resume->window = {5, 6, 0, 600, false, false};
  ::testing::internal::CaptureStdout();
  start_up();
  ::testing::internal::GetCapturedStdout();
  ASSERT_GE(fake.calls.size(), 1u);
  EXPECT_EQ(fake.calls[0], "position 5,6");
  EXPECT_THAT(fake.calls, Not(::testing::Contains("maximize")));
  EXPECT_THAT(fake.calls, Not(::testing::Contains(::testing::StartsWith("size"))));
}

TEST_F(HandlerTest, AWindowCreatedHiddenIsShownEvenWhenTheSessionStartUpLeavesNoPlacement) {
  app.resume.emplace();
  send(ResumeNotice{});
  // The window has already been created hidden, and with the hand-over gone no placement can be
  // set. Only window_created_hidden is left to tell the handler that the window still has to be
  // shown.
  app.resume.reset();  // the session start-up stopped before it took the hand-over
  StartupEvent event = std::move(posted.front());
  ::testing::internal::CaptureStdout();
  send(std::move(event));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "shown\n");
  EXPECT_THAT(fake.calls, ::testing::ElementsAre(::testing::StartsWith("title "), "show", "focus"));
}

TEST_F(HandlerTest, RedrawRunsAFrameAndAsksForTheNext) {
  start_up();
  const int before = fake.redraws;
  send(RedrawRequest{});
  send(RedrawRequest{});
  // Each redraw asks for exactly one more, which keeps frames running without piling up requests.
  EXPECT_EQ(fake.redraws, before + 2);
  EXPECT_EQ(exits, 0);
}

TEST_F(HandlerTest, ARedrawBeforeTheGraphicsRunsTheFrameWithoutDrawing) {
  send(ResumeNotice{});
  send(RedrawRequest{});
  // The single request is the redraw's own; the start-up result is still waiting in the posted
  // list, so installation has not added one.
  EXPECT_EQ(fake.redraws, 1);
}

TEST_F(HandlerTest, CloseInTheMenuLogsNothingAndEndsTheLoop) {
  start_up();
  // The updater has to stop before the log is cleared, or a late line of its own could land in the
  // text that must be empty.
  app.updater.reset();
  log.clear();
  send(CloseRequest{});
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(logged(), "");
}

TEST_F(HandlerTest, CloseInAWorldLogsTheSentCountsAndClosesTheConnection) {
  start_up();
  start_test_game(app, network);
  send(CloseRequest{});
  EXPECT_THAT(logged(), Not(HasSubstr("sent:")));
  EXPECT_TRUE(network.last().closed);

  start_test_game(app, network);
  // The counts are given out of order on purpose: the expected line lists them by name.
  app.session->sent_counts = {{"Move", 20}, {"Hello", 1}, {"PlayerShoot", 3}};
  send(CloseRequest{});
  EXPECT_THAT(logged(), HasSubstr("sent: {\"Hello\": 1, \"Move\": 20, \"PlayerShoot\": 3}"));
  // One exit for each of the two close requests.
  EXPECT_EQ(exits, 2);
}

TEST_F(HandlerTest, QuittingInAWorldLogsWhereThePlayerStands) {
  start_up();
  // The values 12.5 and 7.25 show the two fixed decimals of the log line: 12.50 and 7.25.
  put_player_in_world(start_test_game(app, network), 7, 12.5, 7.25);
  app.quit = true;
  const int before = fake.redraws;
  send(RedrawRequest{});
  EXPECT_THAT(logged(), HasSubstr("player at (12.50, 7.25); connected"));
  EXPECT_TRUE(network.last().closed);
  EXPECT_EQ(exits, 1);
  // A quitting frame must not ask for another one.
  EXPECT_EQ(fake.redraws, before);
}

TEST_F(HandlerTest, QuittingAfterTheGameEndedLogsItsMessage) {
  start_up();
  put_player_in_world(start_test_game(app, network), 1, 1, 2);
  // With the session marked as ended, its status takes the place of the word "connected" in the
  // log line.
  app.session->ended = true;
  app.session->status = "You died";
  // Under --shot an ended game stays on screen until the shot ends the run.
  app.shot_path = "later.png";
  app.shot_after_s = 1000;
  app.quit = true;
  send(RedrawRequest{});
  EXPECT_THAT(logged(), HasSubstr("player at (1.00, 2.00); You died"));
}

TEST_F(HandlerTest, InputEventsReachTheQueues) {
  start_up();
  send(ModifiersEvent{false, true, false});
  send(KeyEvent{key::KeyQ, true, false, "Q"});
  send(PointerMoved{3, 4});
  send(ButtonEvent{ButtonEvent::Button::Left, true});
  // Losing the focus lets go of held keys but must leave input that is already queued, so the
  // checks below still find the key and the click.
  send(FocusEvent{false});
  ASSERT_EQ(app.menu_keys.size(), 1u);
  EXPECT_EQ(app.menu_keys[0], (QueuedKey{"Q", false, key::KeyQ, true}));
  // The button event carries no position; 3, 4 comes from the pointer event before it.
  EXPECT_EQ(app.clicks, std::vector<QueuedClick>{(QueuedClick{QueuedClick::kPress, 3, 4})});
}

}  // namespace
}  // namespace qlm::app
