/*
 * Feeds hand-made server packets and plain-number times to the session bookkeeping, and checks
 * both the replies and the state left behind. Packets pass through session_auto_reply, while
 * positions enter directly through record_position, standing in for a World. State carries over
 * between the steps of a test, so their order matters: one tick decides what the next may report,
 * and Joined must come before an object counts as the player's. Replies pile up in one vector
 * until the test or the tick helper clears it.
 */
#include "world/session_state.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qlm::world {
namespace {

namespace server = proto::server;
namespace client = proto::client;

struct SessionTest : ::testing::Test {
  SessionState state{CharacterChoice{CharacterChoice::Create{0x0310, 2}}};
  std::vector<proto::ClientPacket> replies;

  SessionEvent feed(proto::ServerPacket packet, int32_t now) {
    return session_auto_reply(state, packet, now, replies);
  }
  // The size check does not stop the test; with no reply, at(0) throws, and with a reply of
  // another type std::get throws, so a wrong reply fails the test instead of being misread. The
  // reference points into replies and dies with the next clear.
  template <class Reply>
  const Reply& only_reply() {
    EXPECT_EQ(replies.size(), 1u);
    return std::get<Reply>(replies.at(0));
  }
  // Clears the earlier replies so that the Move must be the sole answer to this Tick, and returns
  // a copy that stays valid when a later tick clears them again.
  client::Move tick(int32_t id, int32_t now) {
    replies.clear();
    feed(server::Tick{id, 200, {}}, now);
    return only_reply<client::Move>();
  }
};

TEST_F(SessionTest, MoveReportsSettledRecordsAtMostEveryHundredTwentySixMs) {
  state.record_position(1, 2, 10, 0);
  client::Move first = tick(1, 100);
  EXPECT_TRUE(first.records.empty()) << "no Move went out before: nothing to report";
  EXPECT_TRUE(state.move_records.empty()) << "the queue is emptied all the same";
  EXPECT_EQ(first.tick_id, 1);
  EXPECT_EQ(first.time, 100);
  EXPECT_EQ(first.x, 1);
  EXPECT_EQ(first.y, 2);
  EXPECT_EQ(state.last_move_time, 100);
  EXPECT_EQ(state.last_tick_id, 1);

  struct Case {
    int32_t gap;
    size_t records;
  };
  int32_t now = 100;
  int32_t id = 2;
  // The ticks fall at 225, 351 and 651. The three records are made 1 to 3 ms after the previous
  // tick, so they are well over 25 ms old each time and the gap alone decides whether they are
  // sent.
  for (const Case& c : {Case{125, 0}, Case{126, 3}, Case{300, 3}}) {
    SCOPED_TRACE(c.gap);
    state.record_position(3, 4, now + 1, 0);
    state.record_position(3, 5, now + 2, 0);
    state.record_position(3, 6, now + 3, 0);
    now += c.gap;
    EXPECT_EQ(tick(id++, now).records.size(), c.records);
    // The records withheld at the gap of 125 are dropped, not saved up; otherwise the tick at 126
    // would report six instead of three.
    EXPECT_TRUE(state.move_records.empty());
  }
}

// The tick at 1200 puts the limit at 1175. The record of 1100 is sent, the one of 1175 ends the
// run, and the one of 1120 is left out although it is old enough, because it stands behind.
TEST_F(SessionTest, RecordsFromTheLastTwentyFiveMsWait) {
  tick(1, 1000);
  state.record_position(1, 1, 1100, 0);
  state.record_position(2, 2, 1175, 0);  // exactly now - 25: not sent, nor anything after it
  state.record_position(3, 3, 1120, 0);
  const client::Move move = tick(2, 1200);
  EXPECT_EQ(move.records, (std::vector<proto::MoveRecord>{{1100, 1, 1}}));
  // The two records left out are gone as well; no later tick will report them. The Move still
  // carries the newest position, whose own record was not sent.
  EXPECT_TRUE(state.move_records.empty());
  EXPECT_EQ(move.x, 3);
}

TEST_F(SessionTest, AtMostTenRecordsAreQueued) {
  // Without an earlier Move the second tick would report no records at all, whatever the queue
  // held.
  tick(1, 0);
  for (int i = 0; i < 11; ++i) state.record_position(float(i), 0, i, 0);
  EXPECT_EQ(state.move_records.size(), 10u);
  EXPECT_EQ(state.position, (std::pair{10.f, 0.f})) << "the eleventh still moves the position";
  EXPECT_EQ(tick(2, 1000).records.size(), 10u);
}

// With no position known, a Move reports -1, -1 and an AoeAck repeats the centre given in the Aoe;
// once a position is recorded, the AoeAck carries that instead.
TEST_F(SessionTest, MoveBeforeAnyPosition) {
  const client::Move move = tick(5, 40);
  EXPECT_EQ(move.x, -1.0f);
  EXPECT_EQ(move.y, -1.0f);
  replies.clear();
  feed(server::Aoe{7.5f, 8.5f, 3, 10, 0, 1, 0, 0}, 50);
  EXPECT_EQ(only_reply<client::AoeAck>(), (client::AoeAck{50, 7.5f, 8.5f}));
  state.record_position(1, 2, 60, 0);
  replies.clear();
  feed(server::Aoe{7.5f, 8.5f, 3, 10, 0, 1, 0, 0}, 70);
  EXPECT_EQ(only_reply<client::AoeAck>(), (client::AoeAck{70, 1, 2}));
}

TEST_F(SessionTest, PlayerPositionFromUpdatesAndGotos) {
  server::Update update;
  update.new_objects = {{0x300, proto::ObjectStatus{9, 4, 4, {}}}};
  feed(update, 0);
  EXPECT_FALSE(state.position) << "no player id yet";
  EXPECT_TRUE(std::holds_alternative<client::UpdateAck>(replies.at(0)));

  EXPECT_EQ(std::get<server::Joined>(feed(server::Joined{9, 33}, 0)), (server::Joined{9, 33}));
  EXPECT_EQ(state.join_stage, JoinStage::Joined);
  // Object 8 is not the player and is passed over. The first entry for 9 sets the position to 4,
  // 5, and from then on it is known, so the second entry at 6, 6 changes nothing.
  update.new_objects = {{0x300, proto::ObjectStatus{8, 1, 1, {}}},
                        {0x300, proto::ObjectStatus{9, 4, 5, {}}},
                        {0x300, proto::ObjectStatus{9, 6, 6, {}}}};
  feed(update, 0);
  EXPECT_EQ(state.position, (std::pair{4.f, 5.f}));
  update.new_objects = {{0x300, proto::ObjectStatus{9, 7, 7, {}}}};
  feed(update, 0);
  EXPECT_EQ(state.position, (std::pair{4.f, 5.f})) << "a known position is never overwritten by an Update";

  replies.clear();
  // A Goto of another object is acknowledged too, but leaves the player's position alone.
  feed(server::Goto{8, 10, 10}, 77);
  EXPECT_EQ(only_reply<client::GotoAck>(), (client::GotoAck{77}));
  EXPECT_EQ(state.position, (std::pair{4.f, 5.f}));
}

TEST_F(SessionTest, APlayersGotoOnTheMapMovesThePositionAndOutdatesTheWorldsRecords) {
  server::MapInfo map;
  map.width = 20;
  map.height = 20;
  feed(map, 0);
  feed(server::Joined{9, 33}, 0);
  state.record_position(4, 5, 10, 0);
  // Empties the queue and sets the time of the last Move, so the record made next is the only one
  // the size checks below can count.
  tick(1, 20);
  state.record_position(4.5f, 5, 30, 0);

  // Refused as the World refuses them: the position, the records and the count stay.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // On a side of 20 the coordinate 20 is already outside. NaN needs its own case because ordered
  // comparisons with it are false, so a check that only rejects x < 0 or x >= width would let it
  // through.
  for (const auto& [x, y] : {std::pair{nan, nan}, std::pair{20.f, 3.f}, std::pair{-0.5f, 3.f}}) {
    replies.clear();
    feed(server::Goto{9, x, y}, 40);
    EXPECT_EQ(only_reply<client::GotoAck>(), (client::GotoAck{40}));
    EXPECT_EQ(state.position, (std::pair{4.5f, 5.f}));
    EXPECT_EQ(state.move_records.size(), 1u);
    EXPECT_EQ(state.gotos_answered, 0);
  }

  feed(server::Goto{9, 15, 16}, 50);
  EXPECT_EQ(state.position, (std::pair{15.f, 16.f}));
  EXPECT_TRUE(state.move_records.empty()) << "records from before the teleport";
  EXPECT_EQ(state.gotos_answered, 1);
  state.record_position(4.6f, 5, 60, 0);  // a World that has not applied the Goto yet
  EXPECT_EQ(state.position, (std::pair{15.f, 16.f}));
  EXPECT_TRUE(state.move_records.empty());
  EXPECT_EQ(tick(2, 200).x, 15.f);
  // One Goto applied now matches the one answered, so the report counts again and is queued.
  state.record_position(15.5f, 16, 210, 1);
  EXPECT_EQ(state.position, (std::pair{15.5f, 16.f}));
  EXPECT_EQ(state.move_records.size(), 1u);
  state.reset_for_new_server(1);
  // Were the count still 1, record_position would ignore reports with 0 Gotos applied, as it did
  // above.
  EXPECT_EQ(state.gotos_answered, 0);
}

TEST_F(SessionTest, ShotAcknowledgements) {
  server::ServerShoot mine;
  mine.owner_id = 9;
  feed(mine, 5);
  EXPECT_TRUE(replies.empty()) << "before Joined nobody is the player";
  // An EnemyShoot is acknowledged even while no player id is known, unlike a ServerShoot, which
  // needs an owner equal to that id.
  feed(server::EnemyShoot{}, 6);
  EXPECT_EQ(only_reply<client::ShootAck>(), (client::ShootAck{6}));
  feed(server::Joined{9, 1}, 0);
  replies.clear();
  feed(mine, 7);
  EXPECT_EQ(only_reply<client::ShootAck>(), (client::ShootAck{7}));
  replies.clear();
  mine.owner_id = 10;
  feed(mine, 8);
  EXPECT_TRUE(replies.empty());
}

TEST_F(SessionTest, FirstMapInfoRequestsTheCharacterOnce) {
  server::MapInfo map;
  map.width = 30;
  map.display_name = "Hub";
  EXPECT_EQ(std::get<server::MapInfo>(feed(map, 0)), map);
  EXPECT_EQ(only_reply<client::Create>(), (client::Create{0x0310, 2}));
  EXPECT_EQ(state.join_stage, JoinStage::Requested);
  replies.clear();
  map.display_name = "Dungeon";
  // A later map information replaces the stored one but requests nothing, since the stage has
  // already left Nothing.
  feed(map, 0);
  EXPECT_TRUE(replies.empty());
  EXPECT_EQ(state.map_info->display_name, "Dungeon");

  SessionState loading{CharacterChoice{CharacterChoice::Load{42}}};
  session_auto_reply(loading, map, 0, replies);
  EXPECT_EQ(only_reply<client::Load>(), (client::Load{42}));
}

TEST_F(SessionTest, AHeldCharacterRequestLeavesOnlyOnceTakenAndOnlyOnce) {
  state.character_request_held = true;
  feed(server::MapInfo{}, 0);
  // The Ping gives only_reply something to find: if the held map information had queued a Create,
  // there would be two replies.
  feed(server::Ping{1, 0}, 5);
  EXPECT_EQ(only_reply<client::Pong>(), (client::Pong{1, 5})) << "the map information asks for nothing yet";
  EXPECT_EQ(state.join_stage, JoinStage::Nothing);
  const std::optional<proto::ClientPacket> taken = take_character_request(state);
  ASSERT_TRUE(taken);
  EXPECT_EQ(std::get<client::Create>(*taken), (client::Create{0x0310, 2}));
  EXPECT_EQ(state.join_stage, JoinStage::Requested);
  EXPECT_FALSE(take_character_request(state));

  // Taken before the map information came: the request goes with it, as on any connection.
  SessionState early{CharacterChoice{CharacterChoice::Load{42}}};
  early.character_request_held = true;
  // Nothing can be returned without map information, yet the call still lifts the hold, which is
  // why the next MapInfo sends the Load by itself.
  EXPECT_FALSE(take_character_request(early));
  replies.clear();
  session_auto_reply(early, server::MapInfo{}, 0, replies);
  EXPECT_EQ(only_reply<client::Load>(), (client::Load{42}));
}

TEST_F(SessionTest, PingsFailuresReconnectsAndOthers) {
  feed(server::Ping{31, 999}, 123);
  // The Pong returns the first field of the Ping with the local time; the 999 is not echoed.
  EXPECT_EQ(only_reply<client::Pong>(), (client::Pong{31, 123}));
  replies.clear();
  EXPECT_EQ(std::get<server::Failure>(feed(server::Failure{4, "Bad"}, 0)), (server::Failure{4, "Bad"}));
  server::Reconnect reconnect;
  reconnect.host = "10.0.0.2";
  reconnect.key = {1, 2};
  EXPECT_EQ(std::get<server::Reconnect>(feed(reconnect, 0)), reconnect);
  EXPECT_EQ(state.join_stage, JoinStage::Reconnect);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(feed(server::QuestTarget{3}, 0)));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(feed(server::Unknown{3, {}}, 0)));
  EXPECT_TRUE(replies.empty());
}

TEST_F(SessionTest, ChangeOfServerLoadsTheSameCharacter) {
  feed(server::Joined{9, 1}, 0);
  state.record_position(1, 1, 0, 0);
  tick(3, 10);
  // The steps before fill the player id, position, tick id and move time, so the reset has values
  // to forget. It also turns the fixture's Create into a Load of the given character.
  state.reset_for_new_server(77);
  EXPECT_EQ(state.character_choice, (CharacterChoice{CharacterChoice::Load{77}}));
  EXPECT_EQ(state.join_stage, JoinStage::Nothing);
  EXPECT_FALSE(state.player_id || state.position || state.last_move_time || state.last_tick_id ||
               state.map_info);
  EXPECT_EQ((CharacterChoice{CharacterChoice::Create{782, 0}}.debug_text()),
            "Create { class_type: 782, skin_type: 0 }");
  EXPECT_EQ(state.character_choice.debug_text(), "Load { char_id: 77 }");
}

}  // namespace
}  // namespace qlm::world
