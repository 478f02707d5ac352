/*
 * Checks the input routing by feeding made-up key, pointer, wheel and focus events to the handlers
 * and reading what they leave on App. The fixture joins App to a fake window and a fake network;
 * until in_game() starts a session, keys are routed as in the menu. No frame driver runs here, so
 * pressed_keys, menu_keys, chat_texts and clicks keep what earlier steps of the same test put
 * there, and the expected lists count from its start. The last test checks App's millisecond clock
 * instead of a handler.
 */
#include "shell/input.hpp"

#include "client/app_test_support.hpp"

#include "base/numbers.hpp"
#include "base/testing/scoped_env.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace qlm::app {
namespace {

// The two flags are "down" and "repeat", in that order; a repeat is a press with both set.
KeyEvent press(KeyIndex key, std::optional<std::string> text = std::nullopt) { return {key, true, false, text}; }
KeyEvent repeat(KeyIndex key, std::optional<std::string> text = std::nullopt) { return {key, true, true, text}; }
KeyEvent release(KeyIndex key) { return {key, false, false, std::nullopt}; }

class InputTest : public ::testing::Test {
 protected:
  InputTest() {
    app.start = Clock::now();
    app.window = fake.window();
  }
  // Partners are listed oldest first: the last name is the one the first Tab offers.
  void in_game(std::vector<std::string> partners = {}) {
    start_test_game(app, network);
    app.session->whisper_partners = std::move(partners);
  }
  void keys(std::initializer_list<KeyEvent> events) {
    for (const KeyEvent& e : events) handle_key_event(app, e);
  }
  void wheel(double delta, WheelEvent::Unit unit = WheelEvent::Unit::Lines) {
    handle_wheel(app, WheelEvent{unit, delta});
  }

  // App stands last so that it is destroyed first: its window comes from fake and its session is
  // started on network.
  FakeWindow fake;
  testing::FakeNetwork network;
  App app;
};

TEST_F(InputTest, MenuKeysAreQueuedWithTheirTextAndModifiersOneForEachRepeat) {
  handle_modifiers(app, {false, true, false});
  keys({press(key::Backspace), repeat(key::Backspace), repeat(key::Backspace), release(key::Backspace),
        press(key::KeyA, "A")});
  // One press, two repeats and the "A" make four; the release adds nothing.
  ASSERT_EQ(app.menu_keys.size(), 4u);
  // The closing true is Shift, stored with the key at the time of the press, so a later change of
  // modifiers does not alter it.
  EXPECT_EQ(app.menu_keys[0], (QueuedKey{std::nullopt, false, key::Backspace, true}));
  EXPECT_EQ(app.menu_keys[3], (QueuedKey{"A", false, key::KeyA, true}));
  EXPECT_TRUE(app.held_keys.empty());
  EXPECT_TRUE(app.pressed_keys.empty());
}

TEST_F(InputTest, AltEnterAndF11ToggleFullscreenAndGoNoFurther) {
  handle_modifiers(app, {true, false, false});
  keys({press(key::Enter)});
  EXPECT_TRUE(fake.fullscreen);
  EXPECT_TRUE(app.menu_keys.empty());
  handle_modifiers(app, {false, false, false});
  // Enter is queued, the F11 press switches fullscreen back off, and the F11 repeat is queued like
  // an ordinary key. If repeats toggled too, holding F11 would make the window flicker between the
  // modes.
  keys({press(key::Enter), press(key::F11), repeat(key::F11)});
  EXPECT_FALSE(fake.fullscreen);
  // Enter without Alt is queued, and a repeat of F11 goes on to the routing.
  ASSERT_EQ(app.menu_keys.size(), 2u);
  EXPECT_EQ(app.menu_keys[0].key, key::Enter);
  EXPECT_EQ(app.menu_keys[1].key, key::F11);
}

TEST_F(InputTest, KeysOutsideTheKeyListAreIgnored) {
  app.audio.emplace();
  keys({press(KEY_NONE)});
  EXPECT_TRUE(app.menu_keys.empty());
  EXPECT_FALSE(app.audio->opened);
  // Even a release opens the audio, as long as its key is in the list; KEY_NONE is dropped before
  // that step.
  keys({release(key::KeyQ)});
  EXPECT_TRUE(app.audio->opened);
}

TEST_F(InputTest, AHeldGameKeyIsPressedOnceAndHeldUntilReleased) {
  in_game();
  keys({press(key::KeyW), repeat(key::KeyW), repeat(key::KeyW)});
  // The repeats add no second entry, and the release below clears only held_keys. A tap shorter
  // than a frame therefore still reaches the frame driver.
  EXPECT_EQ(app.pressed_keys, std::vector<KeyIndex>{key::KeyW});
  EXPECT_TRUE(app.held_keys.contains(key::KeyW));
  keys({release(key::KeyW)});
  EXPECT_FALSE(app.held_keys.contains(key::KeyW));
}

TEST_F(InputTest, EscapeCancelsAnOpenTradeInsteadOfPausing) {
  in_game();
  app.session->trade.emplace(TradeSession{});
  // One Escape does one thing. The first ends the trade and leaves W held, the second pauses and
  // lets go of W, the third resumes.
  keys({press(key::KeyW), press(key::Escape)});
  EXPECT_FALSE(app.session->trade);
  EXPECT_FALSE(app.paused);
  EXPECT_TRUE(app.held_keys.contains(key::KeyW));
  keys({press(key::Escape)});
  EXPECT_TRUE(app.paused);
  EXPECT_TRUE(app.held_keys.empty());
  keys({press(key::Escape)});
  EXPECT_FALSE(app.paused);
}

TEST_F(InputTest, TheChatLineTakesEveryKeyAndSendsOnlyWhatIsNotBlank) {
  in_game();
  keys({press(key::KeyW), press(key::Enter)});
  ASSERT_TRUE(app.chat_input);
  EXPECT_TRUE(app.held_keys.empty()) << "opening the chat line lets go of held keys";
  // The W typed into the line must not reach the game: the single KeyW found below is the one
  // pressed before the line opened. Escape drops the text unsent.
  keys({press(key::KeyW, "w"), release(key::KeyW), press(key::Escape)});
  EXPECT_FALSE(app.chat_input);
  EXPECT_TRUE(app.chat_texts.empty());
  EXPECT_EQ(app.pressed_keys, std::vector<KeyIndex>{key::KeyW});

  keys({press(key::Enter), press(key::Space, " "), press(key::Space, " "), press(key::Space, " "), press(key::Enter)});
  EXPECT_FALSE(app.chat_input);
  EXPECT_TRUE(app.chat_texts.empty());

  keys({press(key::Enter), press(key::Space, " "), press(key::KeyH, "h"), press(key::KeyI, "i"),
        press(key::Space, " "), press(key::NumpadEnter)});
  // The blank check decides only whether to send: the text itself goes out untrimmed, with both
  // outer spaces. The main and the numpad Enter both send.
  EXPECT_EQ(app.chat_texts, std::vector<std::string>{" hi "});
}

TEST_F(InputTest, ChatBindingsOpenTheLineWithTheirPrefill) {
  in_game();
  const std::pair<KeyIndex, const char*> prefills[] = {
      {key::Enter, ""}, {key::Slash, "/"}, {key::KeyG, "/g "}, {key::KeyP, "/p "}, {key::Tab, "/tell "}};
  for (const auto& [k, prefill] : prefills) {
    keys({press(k)});
    ASSERT_TRUE(app.chat_input) << int(k);
    EXPECT_EQ(app.chat_input->text, prefill);
    // Escape closes the line, so that the next binding meets the game again and not an open chat
    // line, which would take its key as input.
    keys({press(key::Escape)});
  }
  EXPECT_TRUE(app.pressed_keys.empty());
}

TEST_F(InputTest, NumpadEnterOpensTheChatUnlessABindingUsesIt) {
  in_game();
  keys({press(key::NumpadEnter)});
  EXPECT_TRUE(app.chat_input);
  keys({press(key::Escape)});
  // Once an action is bound to the key, the binding wins: the press is recorded for the game and
  // opens no chat.
  app.settings.assign_key(action::useSpecial, 0, key::NumpadEnter);
  keys({press(key::NumpadEnter)});
  EXPECT_FALSE(app.chat_input);
  EXPECT_EQ(app.pressed_keys, std::vector<KeyIndex>{key::NumpadEnter});
}

TEST_F(InputTest, TabCyclesThroughWhisperPartnersFromTheNewest) {
  in_game({"A", "B", "C"});
  keys({press(key::KeyW), release(key::KeyW), press(key::Tab)});
  EXPECT_EQ(app.chat_input->text, "/tell C ");
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    keys({press(key::Tab)});
    seen.push_back(app.chat_input->text);
  }
  // Each Tab steps one partner older, C to B to A, and then stays on A instead of wrapping round
  // to C.
  EXPECT_EQ(seen, (std::vector<std::string>{"/tell B ", "/tell A ", "/tell A "}));
  handle_modifiers(app, {false, true, false});
  keys({press(key::Tab)});
  EXPECT_EQ(app.chat_input->text, "/tell B ");

  // Without another key in between, the next whisper starts from the partner last offered.
  handle_modifiers(app, {false, false, false});
  // Enter ends the line that offered B; the Tab after it goes one older, to A, and not back to the
  // newest, C.
  keys({press(key::Enter), press(key::Tab)});
  EXPECT_EQ(app.chat_input->text, "/tell A ");
}

// Alt+Tab switches windows: it opens no whisper in the game, and moves no field in the menus.
TEST_F(InputTest, AltTabIsNoTabPress) {
  in_game({"A"});
  handle_modifiers(app, {true, false, false});
  keys({press(key::Tab), release(key::Tab)});
  EXPECT_FALSE(app.chat_input);
  EXPECT_TRUE(app.pressed_keys.empty());
  EXPECT_TRUE(app.held_keys.empty());
  app.session.reset();
  keys({press(key::Tab)});
  EXPECT_TRUE(app.menu_keys.empty());
}

TEST_F(InputTest, WithoutPartnersOrSessionTheWhisperIsBare) {
  // No session exists yet, so the partner list must not be reached for; the second call has a
  // session with an empty list.
  EXPECT_EQ(next_tell_recipient(app), "/tell ");
  in_game();
  EXPECT_EQ(next_tell_recipient(app), "/tell ");
}

TEST_F(InputTest, ChatScrollStepsBackFromNoneToZeroAndForwardToNone) {
  in_game();
  keys({press(key::PageUp)});
  EXPECT_EQ(app.chat_scroll, 0u);
  keys({press(key::PageUp)});
  EXPECT_EQ(app.chat_scroll, 7u);
  // Three lines are less than a step of seven: the scroll must stop at 0, where a plain unsigned
  // subtraction would wrap to a huge number. Only the next PageDown leaves scrolling, from 0 to
  // none.
  app.chat_scroll = 3;
  keys({press(key::PageDown)});
  EXPECT_EQ(app.chat_scroll, 0u);
  keys({press(key::PageDown)});
  EXPECT_EQ(app.chat_scroll, std::nullopt);
  // The same steps inside the chat line.
  keys({press(key::Enter), press(key::PageUp), press(key::PageUp), press(key::PageUp)});
  EXPECT_EQ(app.chat_scroll, 14u);
  EXPECT_TRUE(app.chat_input);
}

TEST_F(InputTest, WindowsTakeKeysAndLetGoOfHeldOnes) {
  in_game();
  keys({press(key::KeyW)});
  app.npc_panel.kind = npc_panel::TextEntry{};
  keys({press(key::KeyA, "a"), release(key::KeyW)});
  // The panel is sent presses only, so the release of W leaves no entry.
  EXPECT_EQ(app.npc_keys, std::vector<QueuedPanelKey>{(QueuedPanelKey{key::KeyA, "a"})});
  EXPECT_TRUE(app.held_keys.empty());

  keys({press(key::KeyD)});  // taken by the panel, so not held
  close_npc_panel(app.npc_panel);
  keys({press(key::KeyS)});
  app.market.open = true;  // no graphics: the market's own handler is not reached
  keys({press(key::KeyS, "s"), release(key::KeyS)});
  EXPECT_TRUE(app.market.search_text.text.empty());
  EXPECT_TRUE(app.held_keys.empty());
}

TEST_F(InputTest, TheChangelogWindowComesFirst) {
  in_game();
  // The chat line is open at the same time, and its text must stay empty while the changelog takes
  // the keys.
  app.chat_input = TextEdit("");
  app.changelog.open = true;
  app.changelog.max_scroll = 20;
  keys({press(key::PageDown), repeat(key::PageDown), press(key::ArrowUp)});
  EXPECT_EQ(app.changelog.scroll, 15u);
  EXPECT_EQ(app.chat_input->text, "");
  keys({press(key::Escape)});
  EXPECT_FALSE(app.changelog.open);
}

TEST_F(InputTest, OptionsWindowKeysInTheMenuAreNotQueued) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "input_test_appdata";
  // Capturing a key saves the settings at once, so APPDATA has to point to a temporary folder
  // first; otherwise the test would write into the real user's settings.
  const base::testing::ScopedEnv app_data("APPDATA", folder.string());
  app.options.open = true;
  app.options.capture_action = action::moveUp;
  keys({press(key::KeyI)});
  EXPECT_EQ(app.settings.keys[0], key::KeyI);
  EXPECT_TRUE(std::filesystem::exists(folder / "Quillmoor-pc" / "settings.txt"));
  // The capture ended with KeyI, so this Escape closes the window instead of being bound to
  // moveUp.
  keys({press(key::Escape)});
  EXPECT_FALSE(app.options.open);
  EXPECT_TRUE(app.menu_keys.empty());
}

TEST_F(InputTest, WheelInPixelsCountsFortyToALine) {
  in_game();
  app.minimap_zoom = 5;
  // 120 pixels at 40 a line are 3 lines, and wheel up lowers the zoom value: 5 - 3 = 2.
  wheel(120, WheelEvent::Unit::Pixels);
  EXPECT_EQ(app.minimap_zoom, 2u);
  wheel(-2.5);
  EXPECT_EQ(app.minimap_zoom, 4u);
  // Of the 2.5 lines, two whole ones move the zoom from 2 to 4 and the half waits in app.wheel for
  // the next event.
  EXPECT_FLOAT_EQ(app.wheel, -0.5f);
  wheel(-1e30);  // saturates in one step
  // The line count stops at the lowest 32-bit integer, whose magnitude is 2147483648; converting
  // so large a double unchecked would be undefined.
  EXPECT_EQ(app.minimap_zoom, 4u + 2147483648u);
  app.minimap_zoom = 0;
  // Clears the carried remainder, so that the next step tests only the stop at zero.
  app.wheel = 0;
  wheel(3);
  EXPECT_EQ(app.minimap_zoom, 0u);
}

TEST_F(InputTest, WheelIsIgnoredWhilePausedOrAWindowIsOpen) {
  in_game();
  app.minimap_zoom = 5;
  app.paused = true;
  wheel(2);
  app.paused = false;
  app.market.open = true;
  wheel(2);
  EXPECT_EQ(app.minimap_zoom, 5u);
  app.market.open = false;
  app.chat_input = TextEdit("");  // an open chat line does not stop it
  wheel(2);
  EXPECT_EQ(app.minimap_zoom, 3u);
}

TEST_F(InputTest, WheelScrollsTheChangelogThreeRowsALine) {
  app.changelog.open = true;
  app.changelog.max_scroll = 30;
  app.changelog.scroll = 20;
  wheel(-120, WheelEvent::Unit::Pixels);
  // 3 lines of three rows each: 20 + 9 = 29.
  EXPECT_EQ(app.changelog.scroll, 29u);
  wheel(2.5);  // rounds half away from zero
  // The rounding comes before the multiplication: 2.5 becomes 3 lines, so 9 rows, and 29 - 9 = 20.
  // Rounding 7.5 rows instead would give 21.
  EXPECT_EQ(app.changelog.scroll, 20u);
  wheel(100);
  EXPECT_EQ(app.changelog.scroll, 0u);
  // Unlike the zoom and the menu lists, the changelog carries no fraction over to the next event.
  EXPECT_EQ(app.wheel, 0.0f);
}

TEST_F(InputTest, MenuListsScrollByWholeLines) {
  app.menu.screen = Screen::Legends;
  app.menu.legends_scroll = 4;
  wheel(-0.5);
  EXPECT_EQ(app.menu.legends_scroll, 4u);
  wheel(-0.5);
  // The two halves add up to one whole line, so the list moves only now.
  EXPECT_EQ(app.menu.legends_scroll, 5u);
  wheel(9);
  EXPECT_EQ(app.menu.legends_scroll, 0u);

  app.menu.screen = Screen::CharSelect;
  app.menu.char_scroll = 3;
  app.menu.pending_confirm = PendingConfirm::buy_char_slot();
  wheel(-1);
  EXPECT_EQ(app.menu.char_scroll, 3u);
  app.menu.pending_confirm.reset();
  wheel(-1);
  // The line turned while the question was open is dropped, not saved up: the list moves from 3 to
  // 4, not to 5.
  EXPECT_EQ(app.menu.char_scroll, 4u);
}

TEST_F(InputTest, FocusLossLetsGoOfHeldKeysButNotModifiers) {
  in_game();
  handle_modifiers(app, {true, true, true});
  keys({press(key::KeyW)});
  app.left_down_on_world = true;
  handle_focus(app, {true});
  EXPECT_TRUE(app.held_keys.contains(key::KeyW));
  handle_focus(app, {false});
  EXPECT_TRUE(app.held_keys.empty());
  EXPECT_FALSE(app.left_down_on_world);
  // Modifiers have an event of their own, handle_modifiers, so losing the focus leaves them as
  // last reported.
  EXPECT_TRUE(app.alt && app.shift && app.ctrl);
}

TEST_F(InputTest, ClicksAreQueuedAtTheStoredPointer) {
  handle_pointer_moved(app, {10, 20});
  handle_button(app, {ButtonEvent::Button::Left, true});
  handle_button(app, {ButtonEvent::Button::Right, true});
  handle_button(app, {ButtonEvent::Button::Right, false});
  handle_button(app, {ButtonEvent::Button::Other, true});
  app.pointer_scripted = true;
  handle_pointer_moved(app, {99, 99});
  handle_button(app, {ButtonEvent::Button::Left, false});
  // A left button leaves both its press and its release, a right one only its press, and other
  // buttons nothing. The release is still at 10, 20 because a scripted pointer ignores real
  // movement.
  EXPECT_EQ(app.clicks, (std::vector<QueuedClick>{{QueuedClick::kPress, 10, 20}, {QueuedClick::kRelease, 10, 20}}));
  EXPECT_EQ(app.right_clicks, std::vector<Point2d>{(Point2d{10, 20})});
}

TEST_F(InputTest, TheClockWrapsAsA32BitCountPastTwoToThe31Milliseconds) {
  using std::chrono::milliseconds;
  app.start = Clock::now() - milliseconds((int64_t{1} << 31) + 5000);
  const int32_t wrapped = app.now_ms();
  EXPECT_GE(wrapped, INT32_MIN + 5000);
  // 2^31 + 5000 ms wraps to INT32_MIN + 5000; the upper bound allows a slow run 60 seconds.
  EXPECT_LT(wrapped, INT32_MIN + 65000);
  // Differences across the wrap stay right.
  EXPECT_GE(qlm::base::wrap_sub(wrapped, INT32_MAX), 5001);
  app.start = Clock::now() - milliseconds((int64_t{1} << 32) + 7000);
  EXPECT_GE(app.now_ms(), 7000);
  EXPECT_LT(app.now_ms(), 67000);
  app.start = Clock::now() + milliseconds(1000);  // a clock reading earlier than the start
  // A start in the future gives 0, not a negative time.
  EXPECT_EQ(app.now_ms(), 0);
}

}  // namespace
}  // namespace qlm::app
