/*
 * Checks the update monitor, and how the changelog and options windows take their clicks, without
 * a real updater at work. The fixture gives the app an updater handle; a test publishes a state
 * into its shared block, calls run_update_monitor as a frame would, and reads the app's chat,
 * toast, label and hand-over flags. The app keeps its state between calls, so repeated runs show
 * what happens only once, and the order of steps within a test matters. Tests of the version toast
 * alone drop the updater first.
 */
#include "frame/update_monitor.hpp"

#include "client/app_test_support.hpp"
#include "frame/frame_fixture.hpp"
#include "frame/frame_values.hpp"
#include "frame/options_and_changelog.hpp"
#include "frame/phases.hpp"
#include "release/version.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace qlm::app {
namespace {

using ::testing::HasSubstr;

// The part of the label that is the same in every state, put together here without the formatting
// code under test.
std::string base_label() {
  return "v" + std::string(release::client_version()) + " (" + std::string(release::build_identifier()) + ")";
}

// No updater, an idle one and a failed one all read as "Changelog". A total of 0 must not divide
// by zero: the divisor is raised to 1, giving 0%. Percentages are cut, not rounded: 999 * 100 /
// 1000 is 99, so 100% shows only when everything has arrived.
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

// Each test gets a fresh app with a window and an updater whose state the test sets itself.
struct UpdateMonitor : testing::FrameFixture {
  FrameValues frame;
  FakeWindow window;

  UpdateMonitor() {
    app.window = window.window();
    auto shared = std::make_shared<UpdaterShared>();
    // No such program: a hand-over that starts fails at once, which the tests below read.
    app.updater = UpdaterHandle{"/nonexistent/zarnhollow", shared, nullptr};
  }
  void publish(UpdateState state) { set_update_state(*app.updater->shared, std::move(state)); }
  // Counts lines, not occurrences, and reads app.session, so enter_game() has to come first.
  size_t chat_lines_with(std::string_view text) const {
    size_t n = 0;
    for (const ChatLine& line : app.session->chat) n += line.text.find(text) != std::string::npos;
    return n;
  }
};

// Each step changes one condition from a calm state and undoes it before the next, so a failure
// points at that condition. The email stays filled in for the last step, where it makes no
// difference: the Register screen is never calm.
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

// Three frames see the same Ready state, yet one chat line appears, because the announced version
// is kept in the app. A different version is announced again. The hand-over itself stays idle, as
// in a game it waits for the portal.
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

// The main menu is calm, so the hand-over is tried at once and fails on the missing program. The
// failure flag belongs to the app and outlives the menus: neither a new session nor a newer
// version brings another try.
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

// Both messages share one toast. In the first run the version toast is set before the updates-off
// check, which finds the place taken and returns without marking itself as told, so a later frame
// tries again.
TEST_F(UpdateMonitor, AnInstallFolderThatCannotBeWrittenIsToldOnceAfterTheVersionToast) {
  app.menu.screen = Screen::MainMenu;
  app.updater->shared->folder_not_writable = true;
  frame.clock.now_ms = 1000;
  run_update_monitor(app, frame);
  EXPECT_EQ(app.changelog.toast_text, "You're playing version " + std::string(release::client_version()));
  // The first toast was due to end at 1000 + 10000 = 11000. The monitor doesn't clear it, so the
  // test does; the second then lasts until 11001 + 10000 = 21001.
  frame.clock.now_ms = 11001;
  app.changelog.toast_text.reset();  // the toast has gone
  run_update_monitor(app, frame);
  EXPECT_EQ(app.changelog.toast_text, kUpdatesOffText);
  EXPECT_EQ(app.changelog.toast_advice, kUpdatesOffAdvice) << "what to do, in place of the changelog's link";
  EXPECT_EQ(app.changelog.toast_expiry_ms, 21001);

  app.changelog.toast_text.reset();
  enter_game();
  for (int i = 0; i < 3; ++i) run_update_monitor(app, frame);
  EXPECT_FALSE(app.changelog.toast_text);
  EXPECT_EQ(chat_lines_with("Updates are off"), 0u) << "told once a run";
}

// Text and advice go out as one chat line, so both counts find the same line. Unlike in the menus,
// it doesn't wait for the version toast.
TEST_F(UpdateMonitor, InAWorldTheUnwritableInstallFolderIsAChatLine) {
  enter_game();
  app.updater->shared->folder_not_writable = true;
  for (int i = 0; i < 3; ++i) run_update_monitor(app, frame);
  EXPECT_EQ(chat_lines_with(kUpdatesOffText), 1u);
  EXPECT_EQ(chat_lines_with(kUpdatesOffAdvice), 1u);
}

TEST_F(UpdateMonitor, TheVersionToastComesOncePerRunOnACalmScreen) {
  app.updater.reset();
  app.menu.screen = Screen::SignIn;
  frame.clock.now_ms = 500;
  run_update_monitor(app, frame);
  EXPECT_FALSE(app.changelog.toast_text) << "not on the sign-in screen";

  app.menu.screen = Screen::MainMenu;
  run_update_monitor(app, frame);
  EXPECT_EQ(app.changelog.toast_text, "You're playing version " + std::string(release::client_version()));
  EXPECT_EQ(app.changelog.toast_expiry_ms, 10500);
  EXPECT_EQ(load_settings().seenVersion, release::client_version()) << "saved at once";

  app.changelog.toast_text.reset();
  // With the seen version cleared, only version_toast_done can still hold the toast back.
  app.settings.seenVersion.clear();
  run_update_monitor(app, frame);
  EXPECT_FALSE(app.changelog.toast_text) << "decided once per run";

  // The next run reads the saved version and shows nothing; an older one reads as an update.
  App next;
  // A fresh App hasn't decided yet. It finds the saved version equal to the installed one, which
  // settles the matter without a toast.
  next.settings = load_settings();
  next.menu.screen = Screen::CharSelect;
  run_update_monitor(next, frame);
  EXPECT_TRUE(next.version_toast_done);
  EXPECT_FALSE(next.changelog.toast_text);
  App updated;
  updated.settings.seenVersion = "1.2.7";
  updated.menu.screen = Screen::MainMenu;
  run_update_monitor(updated, frame);
  EXPECT_EQ(updated.changelog.toast_text, "Updated to version " + std::string(release::client_version()));
}

TEST_F(UpdateMonitor, InAGameTheToastWaitsForThePlayersObject) {
  app.updater.reset();
  app.menu.screen = Screen::MainMenu;
  // From here on the session decides, not the menu: MainMenu alone would have allowed the toast,
  // but the session has no world yet.
  app.set_session(std::move(game));
  run_update_monitor(app, frame);
  EXPECT_FALSE(app.version_toast_done);
  link().events.push_back(net::event::Connected{});
  link().push_packet(map_info());
  proto::server::Update update;
  update.new_objects.push_back(testing::new_object(testing::kPlayerId, testing::kPlayerType, 10.5f, 10.5f, {}));
  link().push_packet(update);
  link().push_packet(proto::server::Joined{testing::kPlayerId, testing::kCharId});
  // The queued event and packets take effect only in this call, which gives the session its world
  // and the player's object.
  app.session->update(0, defs);
  run_update_monitor(app, frame);
  EXPECT_TRUE(app.changelog.toast_text);
}

TEST_F(UpdateMonitor, TheOpenChangelogListsTheReleaseOrTheBuiltInText) {
  gather_changelog(app, frame);
  EXPECT_TRUE(frame.changelog_entries.empty()) << "nothing while closed";

  app.changelog.open_window();
  gather_changelog(app, frame);
  EXPECT_EQ(frame.changelog_entries, release::parse_changelog_markdown(release::builtin_changelog_text()));
  EXPECT_FALSE(frame.ready_version);

  release::Release release;
  release.changelog = {{"1.3.0", "2031-04-02", {"Everything is new."}}};
  app.updater->shared->release = release;
  publish({UpdateState::Ready{"1.3.0"}});
  // gather_changelog sets ready_version but never clears it, so a fresh frame keeps the two halves
  // of the test apart.
  frame = FrameValues{};
  gather_changelog(app, frame);
  EXPECT_EQ(frame.changelog_entries, release.changelog);
  EXPECT_EQ(frame.ready_version, "1.3.0");
}

TEST_F(UpdateMonitor, TheChangelogTakesItsClicksFirst) {
  app.updater.reset();
  app.changelog.toast_text = "You're playing version 1.2.8";
  app.changelog.toast_rect = UiRect{16, 16, 200, 50};
  // The toast covers x 16 to 216 and y 16 to 66. Only the press at 20, 20 is taken; the press
  // outside and the release stay queued, in order.
  app.clicks = {{QueuedClick::kPress, 500, 500}, {QueuedClick::kPress, 20, 20}, {QueuedClick::kRelease, 20, 20}};
  route_changelog_clicks(app);
  EXPECT_TRUE(app.changelog.open);
  EXPECT_FALSE(app.changelog.toast_text);
  EXPECT_EQ(app.clicks, (std::vector<QueuedClick>{{QueuedClick::kPress, 500, 500}, {QueuedClick::kRelease, 20, 20}}));

  // Open: every click is its own, wherever it falls.
  app.left_down_on_world = true;
  app.changelog.panel_rect = {100, 100, 600, 500};
  app.clicks = {{QueuedClick::kPress, 300, 300}, {QueuedClick::kRelease, 300, 300}};
  route_changelog_clicks(app);
  EXPECT_TRUE(app.clicks.empty());
  EXPECT_TRUE(app.changelog.open);
  EXPECT_FALSE(app.left_down_on_world);
}

// The hit area reaches 8 beyond the track's ends and 9 above and below it. A press at 200 + 148 is
// the middle of the 296 wide track and gives a zoom of about 1.1; the right end gives 1.3.
TEST_F(UpdateMonitor, ASliderPressAndItsReleaseSaveTheSettings) {
  app.options.open_window();
  app.options.panel = UiRect{0, 0, 800, 600};
  const UiRect track{200, 100, 296, 8};
  app.options.hit_regions = {{OptionsHitKind::Slider, static_cast<uint8_t>(SliderKind::worldZoom), 0, track,
                              {192, 91, 312, 26}}};
  EXPECT_TRUE(offer_click_to_options(app, {QueuedClick::kPress, 200 + 148, 100}));
  {
    // Closed again before the next save: Windows renames nothing over an open file.
    std::ifstream file(app_data.folder / "Quillmoor-pc" / "settings.txt");
    // Read before the release, so the value found was saved by the press itself.
    const std::string saved((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(saved.find("\nworldZoom=1.0999999\n"), std::string::npos) << saved;
  }

  app.pointer.x = 200 + 296;
  app.options.drag_slider(app.pointer.x, app.settings);
  // The release's position, 0, 0, doesn't matter: the value saved is the one the drag left in the
  // settings.
  EXPECT_FALSE(offer_click_to_options(app, {QueuedClick::kRelease, 0, 0})) << "the release goes on to the menu";
  EXPECT_EQ(load_settings().worldZoom, 1.3f);
  EXPECT_EQ(app.options.drag, SliderKind::none);
}

}  // namespace
}  // namespace qlm::app
