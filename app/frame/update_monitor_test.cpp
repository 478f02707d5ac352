#include "frame/update_monitor.hpp"

#include "frame/frame_fixture.hpp"
#include "frame/phases.hpp"
#include "frame/frame_values.hpp"
#include "release/version.hpp"
#include "shell/shell_test_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qlm::app {
namespace {

using ::testing::HasSubstr;

std::string base_label() {
  return "v" + std::string(release::client_version()) + " (" + std::string(release::build_identifier()) + ")";
}

TEST(VersionLabel, FollowsTheUpdaterState) {
  EXPECT_EQ(release::build_identifier().size(), 8u);
  const struct {
    std::optional<UpdateState> state;
    std::string suffix;
  } cases[] = {
      {std::nullopt, "Changelog"},
      {UpdateState{UpdateState::Idle{}}, "Changelog"},
      {UpdateState{UpdateState::Failed{"no route"}}, "Changelog"},
      {UpdateState{UpdateState::Downloading{"1.3.0", 0, 0}}, "downloading 1.3.0 (0%)"},
      {UpdateState{UpdateState::Downloading{"1.3.0", 999, 1000}}, "downloading 1.3.0 (99%)"},
      {UpdateState{UpdateState::Ready{"1.3.0"}}, "1.3.0 is ready"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(version_label_text(c.state), base_label() + "  \u00b7  " + c.suffix);
  }
}

struct UpdateMonitor : testing::FrameFixture {
  testing::TempAppData appdata;
  FrameValues frame;
  FakeWindow window;

  UpdateMonitor() {
    app.window = window.window();
    auto shared = std::make_shared<UpdaterShared>();
    // No such program: a hand-over that starts fails at once, which the tests below read.
    app.updater = UpdaterHandle{"/nonexistent/zarnhollow", shared, nullptr};
  }
  void publish(UpdateState state) { set_update_state(*app.updater->shared, std::move(state)); }
  size_t chat_lines_with(std::string_view text) const {
    size_t n = 0;
    for (const ChatLine& line : app.session->chat) n += line.text.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(UpdateMonitor, MenusAreCalmOnlyWithNothingUnderWay) {
  app.menu.screen = Screen::MainMenu;
  EXPECT_TRUE(menu_is_calm(app));
  app.menu.pending_confirm = PendingConfirm::buy_char_slot();
  EXPECT_FALSE(menu_is_calm(app));
  app.menu.pending_confirm.reset();
  app.changelog.open = true;
  EXPECT_FALSE(menu_is_calm(app));
  app.changelog.open = false;
  app.menu.screen = Screen::SignIn;
  EXPECT_TRUE(menu_is_calm(app));
  app.menu.set_field(MenuState::kEmail, "a@b.c");
  EXPECT_FALSE(menu_is_calm(app)) << "the sign-in form holds text";
  app.menu.screen = Screen::Register;
  EXPECT_FALSE(menu_is_calm(app));
}

TEST_F(UpdateMonitor, AReadyVersionInAGameIsAnnouncedOnceAndWaitsForThePortal) {
  enter_game();
  publish({UpdateState::Ready{"1.3.0"}});
  for (int i = 0; i < 3; ++i) run_update_monitor(app, frame);
  EXPECT_EQ(chat_lines_with("Version 1.3.0 is ready: it starts when you next take a portal."), 1u);
  EXPECT_TRUE(app.session->hand_over_at_portal);
  EXPECT_TRUE(app.hand_over.idle());
  EXPECT_THAT(app.menu.version_label, HasSubstr("1.3.0 is ready"));

  publish({UpdateState::Ready{"1.3.1"}});
  run_update_monitor(app, frame);
  EXPECT_EQ(chat_lines_with("Version 1.3.1 is ready"), 1u);
}

TEST_F(UpdateMonitor, AHandOverThatCannotStartIsNotTriedAgainThisRun) {
  app.menu.screen = Screen::MainMenu;
  publish({UpdateState::Ready{"1.3.0"}});
  run_update_monitor(app, frame);
  EXPECT_TRUE(app.hand_over_failed);
  EXPECT_TRUE(app.hand_over.idle());
  EXPECT_FALSE(app.quit);

  enter_game();
  publish({UpdateState::Ready{"1.3.1"}});
  run_update_monitor(app, frame);
  EXPECT_FALSE(app.session->hand_over_at_portal) << "no hand-over after a failed one";
}

}  // namespace
}  // namespace qlm::app
