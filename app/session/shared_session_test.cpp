// The session state the connection's reader answers from: which answers go out at once, the
// clock the reader stamps them with, and what the game thread publishes into it.

#include <gmock/gmock.h>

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

TEST(SharedSessionAnswers, OnlyShotAcknowledgementsWaitForTheWorld) {
  SharedSession shared(world::SessionState(world::CharacterChoice{world::CharacterChoice::Load{3}}), 0,
                       SharedSession::Clock::now());
  struct Case {
    proto::ServerPacket packet;
    std::vector<std::string_view> at_once, later;
  };
  const std::vector<Case> cases = {
      {server::MapInfo{}, {"Load"}, {}},
      {server::Joined{7, 3}, {}, {}},
      {server::Ping{5, 0}, {"Pong"}, {}},
      {server::Update{}, {"UpdateAck"}, {}},
      {server::Tick{}, {"Move"}, {}},
      {server::Goto{7, 1, 2}, {"GotoAck"}, {}},
      {server::Aoe{}, {"AoeAck"}, {}},
      {server::EnemyShoot{}, {}, {"ShootAck"}},
      {shot_by(7), {}, {"ShootAck"}},  // the player's own shot
      {shot_by(8), {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<proto::ClientPacket> at_once, later;
    shared.answer(c.packet, 40, at_once, later);
    EXPECT_EQ(names(at_once), c.at_once) << proto::packet_name(c.packet);
    EXPECT_EQ(names(later), c.later) << proto::packet_name(c.packet);
  }
}

TEST(SharedSessionAnswers, TheReadersClockRunsOnFromTheLastFrame) {
  const SharedSession::Clock::time_point t0 = SharedSession::Clock::now();
  SharedSession shared(world::SessionState(world::CharacterChoice{world::CharacterChoice::Load{1}}), 70, t0);
  EXPECT_EQ(shared.time_at(t0 + 30ms), 100);
  shared.publish_frame_time(1000, t0 + 2s);
  EXPECT_EQ(shared.frame_time(), 1000);
  EXPECT_EQ(shared.time_at(t0 + 2250ms), 1250);
  EXPECT_EQ(shared.time_at(t0 + 1s), 1000);  // a packet decoded before the frame began
  shared.publish_frame_time(INT32_MAX, t0);
  EXPECT_EQ(shared.time_at(t0 + 2ms), INT32_MIN + 1);  // the 32-bit clock wraps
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
  EXPECT_GE(game.session.shared->frame_time(), 600);  // the clock carries on
  link().push_packet(map_info());
  game.update(700, defs);
  EXPECT_THAT(names(link().sent), ElementsAre("Hello", "Load"));
}

}  // namespace
}  // namespace qlm::app
