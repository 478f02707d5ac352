// The chat phase of the game path: typed texts go out as they are, the scripted --say lines one
// every three seconds or at once after a change of world, and only once the player is in it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "frame/frame_fixture.hpp"
#include "frame/frame_values.hpp"
#include "frame/phases.hpp"

namespace qlm::app {
namespace {

using ::testing::ElementsAre;

struct ChatPhase : testing::FrameFixture {
  FrameValues frame;

  std::vector<std::string> said() {
    std::vector<std::string> texts;
    for (const proto::client::PlayerText& p : link().sent_of<proto::client::PlayerText>()) texts.push_back(p.text);
    return texts;
  }
  void at(uint32_t now) {
    frame.clock.now_ms = now;
    send_chat_texts(app, frame);
  }
};

TEST_F(ChatPhase, TypedTextsGoOutTrimmedAndBlankOnesNot) {
  enter_game();
  app.chat_texts = {" hello ", "   ", "/who"};
  at(10);
  EXPECT_THAT(said(), ElementsAre("hello", "/who"));
  EXPECT_TRUE(app.chat_texts.empty());
}

TEST_F(ChatPhase, SayLinesAreThreeSecondsApartUnlessTheWorldChanges) {
  enter_game();
  app.say_lines = {"one", "two", "three", "four"};
  at(1000);
  at(1016);
  EXPECT_THAT(said(), ElementsAre("one"));
  at(3999);
  EXPECT_THAT(said(), ElementsAre("one"));
  at(4000);
  EXPECT_THAT(said(), ElementsAre("one", "two"));
  ASSERT_TRUE(app.last_say);
  EXPECT_EQ(app.last_say->time_ms, 4000);

  // After a change of world the next line waits only for the player's object.
  app.session->world_changes += 1;
  std::optional<world::World> kept;
  kept.swap(app.session->world);
  at(4100);
  EXPECT_THAT(said(), ElementsAre("one", "two"));
  kept.swap(app.session->world);
  at(4200);
  EXPECT_THAT(said(), ElementsAre("one", "two", "three"));
  EXPECT_THAT(app.say_lines, ElementsAre("four"));
}

TEST_F(ChatPhase, TypedTextsGoOutEvenWithoutAWorld) {
  enter_game();
  app.session->world.reset();
  app.say_lines = {"waits"};
  app.chat_texts = {"typed"};
  at(50);
  EXPECT_THAT(said(), ElementsAre("typed"));
  EXPECT_FALSE(app.last_say);
}

}  // namespace
}  // namespace qlm::app
