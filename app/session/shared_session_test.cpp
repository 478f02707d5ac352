// The session state the connection's reader answers from: which answers go out at once, the
// clock the reader stamps them with, and what the game thread reports into it.

#include <gmock/gmock.h>

#include <thread>

#include "session/session_fixture.hpp"
#include "session/shared_session.hpp"

namespace qlm::app {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace server = proto::server;
namespace client = proto::client;

std::vector<std::string_view> names(const std::vector<proto::ClientPacket>& packets) {
  std::vector<std::string_view> out;
  for (const proto::ClientPacket& packet : packets) out.push_back(proto::packet_name(packet));
  return out;
}

server::ServerShoot shot_by(int32_t owner) {
  server::ServerShoot shot;
  shot.owner_id = owner;
  return shot;
}

TEST(SharedSessionAnswers, EveryAnswerButTheShotsGoesOutAtOnceUntilRetired) {
  SharedSession shared(world::SessionState(world::CharacterChoice{world::CharacterChoice::Load{3}}));
  struct Case {
    proto::ServerPacket packet;
    std::vector<std::string_view> sent;
  };
  const std::vector<Case> cases = {
      {server::MapInfo{}, {"Load"}},
      {server::Joined{7, 3}, {}},
      {server::Ping{5, 0}, {"Pong"}},
      {server::Update{}, {"UpdateAck"}},
      {server::Tick{}, {"Move"}},
      {server::Goto{7, 1, 2}, {"GotoAck"}},
      {server::Aoe{}, {"AoeAck"}},
      {server::EnemyShoot{}, {}},  // the game acknowledges shots
      {shot_by(7), {}},
  };
  for (const Case& c : cases) {
    std::vector<proto::ClientPacket> sent;
    shared.answer(c.packet, 40, [&](const proto::ClientPacket& reply) { sent.push_back(reply); });
    EXPECT_EQ(names(sent), c.sent) << proto::packet_name(c.packet);
  }
  EXPECT_EQ(shared.moves_sent(), 1u);
  SharedSession sent_away(world::SessionState(world::CharacterChoice{world::CharacterChoice::Load{3}}));
  const auto answers_to_a_ping = [](SharedSession& session) {
    std::vector<proto::ClientPacket> late;
    session.answer(server::Ping{6, 0}, 50, [&](const proto::ClientPacket& reply) { late.push_back(reply); });
    return late.size();
  };
  shared.retire();
  EXPECT_EQ(answers_to_a_ping(shared), 0u) << "a connection left behind answers nothing";
  EXPECT_EQ(answers_to_a_ping(sent_away), 1u);
  sent_away.answer(server::Reconnect{}, 50, [](const proto::ClientPacket&) {});
  EXPECT_EQ(answers_to_a_ping(sent_away), 0u) << "nor one the server sent elsewhere";
}

TEST(AnswerClock, ReadersTakeTheFramesTimeWhileItRunsAndTheClockBetweenFrames) {
  using Clock = AnswerClock::Clock;
  AnswerClock clock;
  const Clock::time_point start = Clock::now() - 5s;
  const auto reader_time = [&] {
    int32_t now = -1;
    clock.answer_now([&](int32_t t) { now = t; });
    return now;
  };
  uint32_t frame = 0;
  {
    const AnswerClockFrame open(clock, start, frame);
    EXPECT_GE(frame, 5000u);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(reader_time(), int32_t(frame)) << "the frame's packets carry its time: none may go before them";
  }
  std::this_thread::sleep_for(20ms);
  const int32_t between = reader_time();
  EXPECT_GE(between, int32_t(frame) + 20);
  uint32_t next = 0;
  const AnswerClockFrame open(clock, start, next);
  EXPECT_GE(int32_t(next), between);
}

using ReaderAnswers = testing::SessionFixture;

TEST_F(ReaderAnswers, MovesCarryWhatTheGameRecordedAndANewServerStartsAfresh) {
  enter(0);
  game.session.record_position(11.f, 12.f, 150);
  game.session.record_position(11.5f, 12.5f, 190);
  deliver(server::Tick{1, 0, {}}, 200);
  deliver(server::Tick{2, 0, {}}, 400);
  game.session.record_position(12.f, 13.f, 450);
  deliver(server::Tick{3, 0, {}}, 600);
  const auto moves = link().sent_of<client::Move>();
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0].time, 200);
  EXPECT_TRUE(moves[0].records.empty());  // no Move before it
  EXPECT_EQ(moves[1].x, 11.5f);
  EXPECT_TRUE(moves[1].records.empty());  // the queue went with the first Move
  ASSERT_EQ(moves[2].records.size(), 1u);
  EXPECT_EQ(moves[2].records[0].time, 450);
  EXPECT_EQ(moves[2].x, 12.f);
  EXPECT_EQ(game.session.shared->last_move_time(), 600);
  ASSERT_TRUE(game.session.map_info);

  game.go_to_nexus();
  EXPECT_FALSE(game.session.map_info);
  const world::SessionState fresh = game.session.shared->state();
  EXPECT_FALSE(fresh.position);
  EXPECT_FALSE(fresh.last_move_time);
  EXPECT_EQ(fresh.character_choice, (world::CharacterChoice{world::CharacterChoice::Load{testing::kCharId}}));
  link().push_packet(map_info());
  game.update(700, defs);
  EXPECT_THAT(names(link().sent), ElementsAre("Hello", "Load"));
}

}  // namespace
}  // namespace qlm::app
