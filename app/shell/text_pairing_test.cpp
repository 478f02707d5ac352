// Typing through the pairing of key presses and their texts, in the orders the window systems
// deliver them, into the menu's text field and the chat line.
#include "shell/text_pairing.hpp"

#include "client/app_test_support.hpp"
#include "menu/menu_input.hpp"
#include "shell/handler.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qlm::app {
namespace {

// One event as the window system delivers it: a press (that may or may not produce text), a
// release, a text, or the moment its queue runs empty.
struct Step {
  enum class Kind { Press, Release, Text, Drain } kind;
  KeyIndex key = KEY_NONE;
  bool may_type = true;
  std::string text;
};
// A press waits for a text unless told otherwise, so a key that makes none, such as Backspace, has
// to pass false to show that it is not held for its own sake.
Step down(KeyIndex key, bool may_type = true) { return {Step::Kind::Press, key, may_type, {}}; }
Step up(KeyIndex key) { return {Step::Kind::Release, key, false, {}}; }
Step typed(std::string typed) { return {Step::Kind::Text, KEY_NONE, false, std::move(typed)}; }
Step empty_queue() { return {Step::Kind::Drain, KEY_NONE, false, {}}; }

class TextPairingTest : public ::testing::Test {
 protected:
  // With the sign-in screen shown and the email field focused, the keys handled by the app end up
  // in the menu's queue, from which email_field() types them.
  TextPairingTest() {
    app.start = Clock::now();
    app.window = fake.window();
    app.menu.show(Screen::SignIn);
    app.menu.focused_field = MenuState::kEmail;
  }

  void run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      switch (step.kind) {
        case Step::Kind::Press:
          deliver(pairing.key({{}, {step.key, true, false, {}}}, step.may_type));
          break;
        case Step::Kind::Release:
          deliver(pairing.key({{}, {step.key, false, false, {}}}, false));
          break;
        case Step::Kind::Text:
          deliver(pairing.text(step.text));
          break;
        case Step::Kind::Drain:
          deliver(pairing.flush());
          break;
      }
    }
    // Presses still waiting at the end go on without text, so a later run() on the same fixture
    // starts with nothing held.
    deliver(pairing.flush());
  }

  // Hands the events on in the order the pairing released them, which is what the tests are about.
  // Only the key part of a ModifiedKey is used; the modifier states are left at their defaults
  // throughout these tests.
  void deliver(std::vector<PairedInput> inputs) {
    for (PairedInput& input : inputs) {
      if (auto* key = std::get_if<ModifiedKey>(&input)) {
        handle_app_event(app, key->key, loop);
      } else {
        handle_app_event(app, std::get<TypedText>(input), loop);
      }
    }
  }

  // The menu's frame: the queued keys reach the focused field.
  std::string email_field() {
    std::vector<MenuCommand> commands;
    // The exchange empties the queue, so a second call does not type the same keys again. The loop
    // keeps the exchanged list alive, and with it the text that the view below points into.
    for (const QueuedKey& key : std::exchange(app.menu_keys, {})) {
      const auto typed = key.text ? std::optional<std::string_view>(*key.text) : std::nullopt;
      apply_menu_key(app.menu, key.key, typed, key.ctrl, key.shift, app.clipboard, commands);
    }
    return app.menu.fields[MenuState::kEmail].text;
  }

  FakeWindow fake;
  testing::FakeNetwork network;
  App app;
  EventLoop loop;
  TextPairing pairing;
};

TEST_F(TextPairingTest, EveryOrderOfPressesAndTextsTypesEveryCharacter) {
  // The keys are named by position and two of them differ from what they type here: Semicolon
  // gives "ö" and KeyQ gives "@". The right result can therefore come only from the texts, not
  // from the keys' names.
  const struct {
    const char* order;
    std::vector<Step> steps;
  } cases[] = {
      {"each text right after its press",
       {down(key::KeyZ), typed("z"), up(key::KeyZ), down(key::Semicolon), typed("ö"), up(key::Semicolon),
        down(key::KeyQ), typed("@"), up(key::KeyQ), down(key::Period), typed("."), up(key::Period)}},
      {"press, press, text, text",
       {down(key::KeyZ), down(key::Semicolon), typed("z"), typed("ö"), up(key::KeyZ), down(key::KeyQ),
        up(key::Semicolon), down(key::Period), typed("@"), typed("."), up(key::KeyQ), up(key::Period)}},
      {"text after the release",
       {down(key::KeyZ), up(key::KeyZ), typed("z"), down(key::Semicolon), up(key::Semicolon), typed("ö"),
        down(key::KeyQ), up(key::KeyQ), typed("@"), down(key::Period), up(key::Period), typed(".")}},
      {"text with no press", {typed("z"), typed("ö"), typed("@"), typed(".")}},
      {"text after the queue ran empty",
       {down(key::KeyZ), empty_queue(), typed("z"), down(key::Semicolon), up(key::Semicolon), empty_queue(),
        typed("ö"), down(key::KeyQ), empty_queue(), up(key::KeyQ), typed("@"), down(key::Period),
        empty_queue(), typed(".")}},
      {"a press that made no text (a dead key) and the composed letter",
       {down(key::KeyZ), typed("z"), down(key::Semicolon), up(key::Semicolon), down(key::KeyO), typed("ö"),
        up(key::KeyO), down(key::KeyQ), down(key::Period), typed("@"), typed(".")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    // The cases share one fixture, so each begins with an empty field.
    app.menu.fields[MenuState::kEmail] = TextEdit("");
    run(c.steps);
    // A text may land on another press than its own and the result still holds, because the order
    // is kept. In the dead key case "ö" goes to the Semicolon press, "@" to KeyO and "." to KeyQ,
    // and the Period press is flushed without text.
    EXPECT_EQ(email_field(), "zö@.");
  }
}

TEST_F(TextPairingTest, AKeyWithoutTextStaysBehindTheTextOfAnEarlierPress) {
  // The "x" shows the order: had the Backspace overtaken the waiting "a", it would have deleted
  // the "x" and left "a" in the field.
  app.menu.fields[MenuState::kEmail] = TextEdit("x");
  // A quick "a" and Backspace: the "a" is typed first, then deleted.
  run({down(key::KeyA), down(key::Backspace, false), typed("a"), up(key::KeyA), up(key::Backspace)});
  EXPECT_EQ(email_field(), "x");
  // Here nothing waits before the Backspace, so it goes on at once and deletes the "x" before the
  // "b" is typed.
  run({down(key::Backspace, false), down(key::KeyB), typed("b")});
  EXPECT_EQ(email_field(), "b");
}

TEST_F(TextPairingTest, TheTextOfAKeyThatOpensTheChatLineIsNotTypedIntoIt) {
  start_test_game(app, network);
  // The text "/" travels inside the Slash press that opens the line instead of following as typed
  // text, so the line has one slash and not two.
  run({down(key::Slash), down(key::KeyA), typed("/"), typed("a")});
  ASSERT_TRUE(app.chat_input);
  EXPECT_EQ(app.chat_input->text, "/a");
  // No press waits any more, so this text takes the other path, as a TypedText of its own.
  run({typed("ü")});  // an input method's text in the open line
  EXPECT_EQ(app.chat_input->text, "/aü");
}

TEST(TextPairing, KeysThatCannotTypeGoAtOnceUnlessAPressWaitsBeforeThem) {
  TextPairing pairing;
  const ModifiedKey arrow{{}, {key::ArrowLeft, true, false, {}}};
  EXPECT_EQ(pairing.key(arrow, false).size(), 1u);
  EXPECT_TRUE(pairing.key({{}, {key::KeyA, true, false, {}}}, true).empty());
  // The same arrow that passed at once above is now held, because the "a" press waits before it.
  EXPECT_TRUE(pairing.key(arrow, false).empty());
  EXPECT_TRUE(pairing.holding());
  const std::vector<PairedInput> out = pairing.text("a");
  // Both events come out of one call: the press with its text filled in, then the arrow. The size
  // is asserted because the next lines index into the list.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(std::get<ModifiedKey>(out[0]).key.text, "a");
  EXPECT_EQ(std::get<ModifiedKey>(out[1]).key.key, key::ArrowLeft);
  EXPECT_FALSE(pairing.holding());
}

}  // namespace
}  // namespace qlm::app
