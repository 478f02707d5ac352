// The session's connection life on a scripted connection with a simulated clock: greeting,
// joining, the reconnect back-off with its texts, failures and changes of world.

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <sstream>

#include "base/log.hpp"
#include "net/http_client.hpp"
#include "session/session_fixture.hpp"

namespace qlm::app {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Captures the log lines of the test.
struct LogCapture {
  std::ostringstream out;
  LogCapture() {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    // The pattern %v writes the message alone, without time or level, so the expectations below
    // match nothing but the session's own words.
    sink->set_pattern("%v");
    base::LogConfig config;
    config.sink = sink;
    base::init_logging(config);
  }
  // The sink keeps a reference to `out`. The destructor body runs before the members are
  // destroyed, so the default configuration is back before the stream is gone.
  ~LogCapture() { base::init_logging(base::LogConfig{}); }
  std::string text() const { return out.str(); }
};

using GameLife = SessionFixture;

// Takes the session through entry one step at a time. The Hello is queued as soon as the Game is
// created, before Connected arrives, so it is the one packet already sent when the test starts.
TEST_F(GameLife, GreetsAndJoins) {
  EXPECT_EQ(game.status, "Connecting to 127.0.0.1:2050…");
  ASSERT_EQ(link().sent.size(), 1u);
  const auto& hello = std::get<proto::client::Hello>(link().sent[0]);
  EXPECT_EQ(hello.guid, "encrypted-guid");
  EXPECT_TRUE(hello.extra_data.empty());
  EXPECT_EQ(game.character_id, kCharId);

  link().events.push_back(net::event::Connected{});
  game.update(0, defs);
  EXPECT_EQ(game.status, "Connected, entering the game…");
  link().push_packet(map_info("Nexus", "The Nexus"));
  game.update(10, defs);
  EXPECT_EQ(game.status, "Entering The Nexus…");
  ASSERT_TRUE(game.world);
  EXPECT_EQ(game.music, "nexus");
  // The Load is the answer to the MapInfo and leaves in the same step that creates the World.
  EXPECT_EQ(link().sent_of<proto::client::Load>().size(), 1u);

  // Joined names the player's object id but does not bring the object. Until an Update adds it the
  // player is not in the world yet, so the status has to stay.
  link().push_packet(proto::server::Joined{kPlayerId, kCharId});
  game.update(20, defs);
  EXPECT_EQ(game.status, "Entering The Nexus…") << "no player's object yet";
  EXPECT_EQ(game.world->player_id, uint32_t(kPlayerId));
  EXPECT_EQ(link().sent_of<proto::client::QuestDamageSubscribe>().size(), 1u);
  EXPECT_TRUE(game.sent_counts.empty());  // the Hello and the automatic replies are not counted
}

// A drop after Joined is retried. The World goes at once, but the new connection waits for the
// first delay: dropped at 100, due at 600, so 599 must open nothing.
TEST_F(GameLife, RetriesWithTheBackOffScheduleAndReportsTheWayBack) {
  LogCapture log;
  enter(0);
  link().push_closed("the server closed the connection");
  game.update(100, defs);
  EXPECT_EQ(game.status, kLostText);
  EXPECT_EQ(game.retry, RetryState::Waiting);
  EXPECT_FALSE(game.world);
  EXPECT_EQ(network.connections.size(), 1u);

  game.update(599, defs);  // the first try is due 500 ms after the drop
  EXPECT_EQ(network.connections.size(), 1u);
  game.update(600, defs);
  ASSERT_EQ(network.connections.size(), 2u);
  EXPECT_EQ(game.retry, RetryState::Trying);
  EXPECT_EQ(game.status, kLostText);
  EXPECT_EQ(link().target.port, 2050);
  const auto hello = std::get<proto::client::Hello>(link().sent.at(0));
  // The retry goes to the same server but not back to the world that was lost: its Hello carries
  // game id -2 and key time -1, which ask for the Nexus.
  EXPECT_EQ(hello.game_id, -2);
  EXPECT_EQ(hello.key_time, -1);
  EXPECT_THAT(log.text(), HasSubstr("reconnecting to the Nexus (try 1)"));

  // Getting in on the second connection ends the retry and adds a notice to the chat. It is a line
  // of the client's own, hence the -1 stars.
  enter(700);
  EXPECT_EQ(game.retry, RetryState::Idle);
  ASSERT_FALSE(game.chat.empty());
  EXPECT_EQ(game.chat.back().text, "The connection dropped: you're back in the Nexus.");
  EXPECT_EQ(game.chat.back().stars, -1);
  EXPECT_THAT(log.text(), HasSubstr("back in after a dropped connection (1 tries)"));
  EXPECT_THAT(log.text(), HasSubstr("disconnected: the server closed the connection"));
}

// Uses up the whole back-off table. The end text of the last try decides the final status, so one
// case looks like an unreachable server and the other like an ordinary disconnect.
TEST_F(GameLife, TwelveFailedTriesEndTheSession) {
  struct Case {
    std::string end_text;
    std::string status;
  };
  for (const Case& c : {Case{"can't connect to 127.0.0.1:2050: refused", std::string(kUnreachableText)},
                        Case{"reset by peer", "Disconnected: reset by peer"}}) {
    SCOPED_TRACE(c.end_text);
    // Each case ends its session for good, so it needs a network and a Game of its own.
    FakeNetwork net;
    Game g = Game::create({"127.0.0.1", std::nullopt, 2050}, hello(), {world::CharacterChoice::Load{kCharId}},
                          net.opener());
    // MapInfo and Joined are enough to make a later drop worth retrying; the player's object need
    // not have come.
    auto join = [&](int32_t now) {
      net.last().push_packet(map_info());
      net.last().push_packet(proto::server::Joined{kPlayerId, kCharId});
      g.update(now, defs);
    };
    join(0);
    int32_t now = 1000;
    net.last().push_closed("dropped");
    g.update(now, defs);
    std::vector<int32_t> waits;
    // Each round jumps to the due time, where the update opens a new connection, then closes that
    // connection at the same moment. `net.last()` must be read after the update, or the end would
    // go to the old connection. A try that fails before Joined still moves on to the next delay.
    for (int tries = 0; tries < 12; ++tries) {
      ASSERT_EQ(g.retry, RetryState::Waiting);
      waits.push_back(g.retry_due - now);
      now = g.retry_due;
      g.update(now, defs);
      net.last().push_closed(c.end_text);
      g.update(now, defs);
    }
    // The waits are the entries of kRetryDelays in order, 119.5 seconds altogether. The twelfth
    // failure finds no delay left and ends the session.
    EXPECT_THAT(waits, ElementsAre(500, 1000, 2000, 3000, 5000, 8000, 10000, 15000, 15000, 20000, 20000, 20000));
    EXPECT_TRUE(g.ended);
    EXPECT_EQ(g.retry, RetryState::Idle);
    EXPECT_EQ(g.status, c.status);
    // The first connection and twelve tries.
    EXPECT_EQ(net.connections.size(), 13u);
  }
}

// Without a Joined there is nothing to get back to, so the drop ends the session with no retry.
// All four events are queued for one frame, which shows that the update stops in the middle of the
// queue: only the Ping is left.
TEST_F(GameLife, DropBeforeJoiningEndsAtOnce) {
  link().events.push_back(net::event::Connected{});
  link().push_packet(map_info());
  link().push_closed("closed");
  link().push_packet(proto::server::Ping{1, 2});  // never taken: the session has ended
  game.update(0, defs);
  EXPECT_TRUE(game.ended);
  EXPECT_EQ(game.status, "Disconnected: closed");
  EXPECT_EQ(link().events.size(), 1u);
}

// The 16-bit sides of a MapInfo are read as signed numbers: 32768 becomes -32768 and 65535 becomes
// -1. Such a map, like one with a side of 0, is accepted as a World without squares and does not
// end the session.
TEST_F(GameLife, MapSidesAreSignedAndAMapOverTheLimitEndsTheSession) {
  struct Case {
    uint16_t width, height;
    int32_t world_width, world_height;
  } cases[] = {{32, 32, 32, 32}, {0, 32, 0, 32}, {32768, 32, -32768, 32}, {65535, 65535, -1, -1}};
  for (const Case& c : cases) {
    proto::server::MapInfo map = map_info();
    map.width = c.width, map.height = c.height;
    deliver(map, 0);
    ASSERT_TRUE(game.world) << c.width;
    EXPECT_EQ(game.world->width, c.world_width);
    EXPECT_EQ(game.world->height, c.world_height);
    // Both sides are tested, not their product: -1 times -1 is 1, which would pass for a map of
    // one square.
    const bool has_squares = c.world_width >= 1 && c.world_height >= 1;
    EXPECT_EQ(game.world->ground_types.size(), has_squares ? size_t(c.world_width) * c.world_height : 0u);
    // Tiles and moves on a map without squares are ignored, by the world's own rules.
    proto::server::Update update;
    update.tiles.push_back({1, 1, 0x01});
    update.new_objects.push_back(world::testing::new_object(kPlayerId, kPlayerType, 1.5f, 1.5f));
    deliver(update, 0);
    EXPECT_EQ(game.world->known_ground(1.5, 1.5, defs) != nullptr, has_squares) << c.width;
    EXPECT_EQ(game.world->move_object(uint32_t(kPlayerId), 1.5, 1.5, defs), has_squares) << c.width;
    EXPECT_FALSE(game.ended);
  }

  // The limit holds for each side. 4097×100 is far fewer squares than 4096×4096, yet the one side
  // over 4096 is enough to refuse the map before a World is made.
  proto::server::MapInfo huge = map_info();
  huge.width = 4097;
  huge.height = 100;
  link().push_packet(huge);
  link().push_packet(proto::server::Ping{1, 2});  // never taken: the session has ended
  game.update(0, defs);
  EXPECT_TRUE(game.ended);
  EXPECT_FALSE(game.world);
  EXPECT_EQ(game.status, "Disconnected: map of 4097×100 squares is larger than the limit of 4096×4096");
  // The session closes the connection itself here; no end event was queued.
  EXPECT_TRUE(link().closed);
  EXPECT_EQ(link().events.size(), 1u);
}

TEST(EndStatusText, TellsUnreachableServersApart) {
  EXPECT_EQ(end_status_text("can't connect"), kUnreachableText);  // 13 bytes
  // Two bytes short of the prefix, so it counts as an ordinary end text. The next case is shorter
  // still and must compare just as well.
  EXPECT_EQ(end_status_text("can't conne"), "Disconnected: can't conne");
  EXPECT_EQ(end_status_text("bad"), "Disconnected: bad");
  // A relay address at the start counts as unreachable too. The certificate case below starts the
  // same way, so its words have to take precedence over the address.
  EXPECT_EQ(end_status_text("wss://relay/ws/host:2050 handshake failed"), kUnreachableText);
  // The relay was reached, and its certificate refused: not a fault of the player's network.
  EXPECT_EQ(end_status_text(fmt::format("wss://relay/ws/host:2050: {} (self-signed certificate)",
                                        net::kCertificateRefusedWords)),
            kCertificateRefusedText);
}

// A server that lets the player in and drops it again at once, over and over: each drop soon
// after the Joined waits longer, as the tries before it did; a stay past the steady time starts
// the back-off again at its first step.
TEST_F(GameLife, DropsSoonAfterEveryJoinWaitLongerAndLonger) {
  enter(0);
  std::vector<int32_t> waits;
  int32_t now = 0;
  // Stays in the world for `stay` ms, drops, notes the wait and gets back in at the moment the try
  // is due. The next stay is therefore counted from that same `now`.
  const auto drop_and_get_back_in = [&](int32_t stay) {
    now += stay;
    link().push_closed("the server closed the connection");
    game.update(now, defs);
    EXPECT_EQ(game.retry, RetryState::Waiting);
    waits.push_back(game.retry_due - now);
    now = game.retry_due;
    game.update(now, defs);
    enter(now);
    EXPECT_EQ(game.retry, RetryState::Idle);
  };
  // The first drop comes after a steady stay and waits 500. The twelve after it come 550 ms after
  // each join and go on from 1000 up to the end of the table; the thirteenth wait repeats the last
  // entry, 20000.
  for (int drop = 0; drop < 13; ++drop) drop_and_get_back_in(drop == 0 ? kSteadyJoinMs : 550);
  // A stay of exactly kSteadyJoinMs already counts as steady, so the wait is 500 again, and the
  // quick drop after it continues with 1000.
  drop_and_get_back_in(kSteadyJoinMs);
  drop_and_get_back_in(550);
  // Getting in between the drops is what keeps the session alive: twelve tries that fail in a row
  // would have ended it, while here the delay just stays at its last value.
  EXPECT_THAT(waits, ElementsAre(500, 1000, 2000, 3000, 5000, 8000, 10000, 15000, 15000, 20000, 20000, 20000,
                                 20000, 500, 1000));
  EXPECT_FALSE(game.ended);
}

// While a retry is under way, the server may still hold the account for the connection that
// dropped. That Failure closes the connection and leaves the retry running instead of marking the
// session failed.
TEST_F(GameLife, AccountInUseDuringARetryLeadsToTheNextTry) {
  LogCapture log;
  enter(0);
  link().push_closed("dropped");
  game.update(0, defs);
  game.update(500, defs);  // first try
  // Held by reference because `link()` follows the newest connection, while the rest of the test
  // is about this one.
  FakeConnection& first_try = link();
  first_try.push_packet(map_info());
  first_try.push_packet(proto::server::Failure{0, "Account in Use (12 seconds until timeout)"});
  game.update(510, defs);
  EXPECT_TRUE(first_try.closed);
  EXPECT_FALSE(game.failed);
  EXPECT_THAT(log.text(), HasSubstr("Account in Use (12 seconds until timeout): trying again"));
  first_try.push_closed("closed");
  game.update(520, defs);
  EXPECT_EQ(game.retry, RetryState::Waiting);
  // The second delay, 1000 ms, runs from the close seen at 520, not from the Failure at 510.
  EXPECT_EQ(game.retry_due, 1520);
  EXPECT_EQ(game.retry_count, 2);
}

// Outside a retry the words make no difference: an account in use is a failure like another. The
// connection is left open for the server to close, and that close ends the session even though the
// player had joined.
TEST_F(GameLife, FailureOutsideARetryMarksTheConnectionFailed) {
  for (const std::string message : {"Account in Use", "Account in U"}) {
    SCOPED_TRACE(message);
    FakeNetwork net;
    Game g = Game::create({"h", std::nullopt, 1}, hello(), {world::CharacterChoice::Load{kCharId}}, net.opener());
    net.last().push_packet(map_info());
    net.last().push_packet(proto::server::Joined{kPlayerId, kCharId});
    net.last().push_packet(proto::server::Failure{1, message});
    g.update(0, defs);
    EXPECT_TRUE(g.failed);
    EXPECT_EQ(g.status, message);
    EXPECT_FALSE(net.last().closed);
    net.last().push_closed("closed");
    g.update(1, defs);
    EXPECT_TRUE(g.ended);  // a failed connection is not retried
    EXPECT_EQ(g.status, message) << "the server's reason outlives the close";
  }
}

// Only the full words "Account in Use" keep a retry going. A text that stops short of them fails
// the session and takes the retry back to Idle.
TEST_F(GameLife, ShortAccountInUsePrefixDuringARetryIsAPlainFailure) {
  enter(0);
  link().push_closed("dropped");
  game.update(0, defs);
  game.update(500, defs);
  link().push_packet(proto::server::Failure{0, "Account in U"});
  game.update(510, defs);
  EXPECT_FALSE(link().closed);
  EXPECT_TRUE(game.failed);
  EXPECT_EQ(game.retry, RetryState::Idle);
}

// A change of world replaces the connection and the World, while the chat, an open trade and the
// character carry over.
TEST_F(GameLife, ReconnectChangesWorldAndKeepsTheSession) {
  enter(0);
  game.add_chat_line("Ann", "", "hi", 1, 2, 3, 0);
  game.trade.emplace();
  game.trade->partner = "Ann";
  // The port is sent as a 32-bit number and only its low 16 bits are used: 0x10000 + 2051 becomes
  // 2051.
  deliver(proto::server::Reconnect{"Dungeon", "10.0.0.2", 0x10000 + 2051, 77, 1234, {1, 2, 3}}, 10);
  ASSERT_EQ(network.connections.size(), 2u);
  EXPECT_TRUE(network.connections[0]->closed);
  EXPECT_EQ(link().target.host, "10.0.0.2");
  EXPECT_EQ(link().target.port, 2051);
  const auto hello = std::get<proto::client::Hello>(link().sent.at(0));
  // Game id, key time and key come from the Reconnect; the account fields stay those of the first
  // Hello.
  EXPECT_EQ(hello.game_id, 77);
  EXPECT_EQ(hello.key_time, 1234);
  EXPECT_EQ(hello.key, proto::Bytes({1, 2, 3}));
  EXPECT_EQ(hello.guid, "encrypted-guid");
  EXPECT_FALSE(game.world);
  EXPECT_EQ(game.status, "Entering Dungeon…");
  EXPECT_EQ(game.world_changes, 1);
  EXPECT_EQ(game.chat.size(), 1u);
  EXPECT_TRUE(game.trade);

  // The next map loads the character the session already plays; an empty host keeps the server.
  deliver(map_info("Dungeon", "Dungeon"), 20);
  EXPECT_EQ(link().sent_of<proto::client::Load>().at(0).char_id, kCharId);
  // With an empty host the port of the packet is ignored as well: 9999 is not used, and the last
  // server's 2051 stays.
  deliver(proto::server::Reconnect{"Back", "", 9999, 1, 2, {}}, 30);
  EXPECT_EQ(link().target.host, "10.0.0.2");
  EXPECT_EQ(link().target.port, 2051);
}

// With hand_over_at_portal set, the Reconnect is parked for the owner of the Game instead of being
// followed. The session closes its connection and takes no further events, so the close that
// follows can neither end the session nor start a retry.
TEST_F(GameLife, HeldBackChangeOfWorldStopsAllWork) {
  enter(0);
  game.hand_over_at_portal = true;
  link().push_packet(proto::server::Reconnect{"Dungeon", "h", 1, 2, 3, {}});
  link().push_packet(proto::server::Ping{1, 2});
  game.update(10, defs);
  EXPECT_TRUE(game.parked_reconnect);
  EXPECT_TRUE(link().closed);
  EXPECT_FALSE(game.world);
  EXPECT_EQ(game.status, "Entering Dungeon…");
  link().push_closed("closed");
  game.update(20, defs);
  EXPECT_EQ(link().events.size(), 2u);  // the ping and the end stay untaken
  EXPECT_FALSE(game.ended);
}

// A refusal while nexus_if_refused is set leads to the Nexus rather than to a failed session. The
// flag is cleared on the way, so it works once and a second refusal is handled as an ordinary
// failure.
TEST_F(GameLife, FailureAfterAResumedChangeGoesToTheNexus) {
  game.nexus_if_refused = true;
  deliver(proto::server::Failure{0, "bad key"}, 0);
  ASSERT_EQ(network.connections.size(), 2u);
  EXPECT_EQ(game.status, "Entering Nexus…");
  EXPECT_FALSE(game.nexus_if_refused);
  EXPECT_FALSE(game.failed);
}

TEST_F(GameLife, ShotAcksOfUnknownShootersCarryMinusOne) {
  enter(0);
  add_object(20, kSlimeType, 12, 12);
  deliver(proto::server::EnemyShoot{1, 20, 0, 12, 12, 0, 10, std::nullopt}, 100);
  deliver(proto::server::EnemyShoot{2, 99, 0, 12, 12, 0, 10, std::nullopt}, 110);
  // The object is still in the World but marked dead, and its shot is acknowledged like that of an
  // owner the World does not know.
  game.world->find(20)->dead = 1;
  deliver(proto::server::EnemyShoot{3, 20, 0, 12, 12, 0, 10, std::nullopt}, 120);
  std::vector<int32_t> times;
  for (const auto& ack : link().sent_of<proto::client::ShootAck>()) times.push_back(ack.time);
  // One acknowledgement per shot, in order: the living owner's carries the frame time 100, the
  // unknown id 99 and the dead owner carry -1.
  EXPECT_THAT(times, ElementsAre(100, -1, -1));
}

TEST_F(GameLife, AFloodOfNewObjectsSpreadsOverFramesAndLaterPacketsWaitBehindItTheirAnswersDoNot) {
  enter(0);
  add_object(20, kSlimeType, 12, 12);
  proto::server::Update flood;
  flood.tiles.push_back({3, 4, 0x01});
  // Two full frames and ten more: 1010 objects arrive as 500, 500 and 10.
  const size_t count = 2 * kNewObjectsPerFrame + 10;
  for (size_t k = 0; k < count; ++k)
    flood.new_objects.push_back(new_object(int32_t(100 + k), kSlimeType, 12, 12));
  flood.removed.push_back(20);
  link().push_packet(flood);
  proto::server::Update later;
  later.new_objects.push_back(new_object(50, kSlimeType, 13, 13));
  link().push_packet(later);
  link().push_packet(proto::server::Ping{9, 0});

  // The flood's ids start at 100, above the 20 and 50 used for the other objects, so this counts
  // the flood alone.
  const auto arrived = [&] {
    return std::count_if(game.world->objects.begin(), game.world->objects.end(),
                         [](const auto& entry) { return entry.first >= 100; });
  };
  struct Frame {
    ptrdiff_t flood_objects;
    bool dropped, later_applied;
  };
  // The third frame spends 10 of its 500 on the rest of the flood. What remains of the budget
  // serves the later Update in the same frame, so its object 50 appears together with the removal
  // of 20.
  const Frame frames[] = {{ptrdiff_t(kNewObjectsPerFrame), false, false},
                          {ptrdiff_t(2 * kNewObjectsPerFrame), false, false},
                          {ptrdiff_t(count), true, true}};
  int32_t now = 100;
  for (const Frame& frame : frames) {
    game.update(now, defs);
    SCOPED_TRACE(now);
    EXPECT_EQ(game.world->ground_at(3, 4), 0x01);  // with the first part
    EXPECT_EQ(arrived(), frame.flood_objects);
    EXPECT_EQ(game.world->find(20) == nullptr, frame.dropped);  // drops come after every new object
    EXPECT_EQ(game.world->find(50) != nullptr, frame.later_applied);
    EXPECT_EQ(link().sent_of<proto::client::Pong>().size(), 1u) << "answered on arrival";
    now += 100;
  }
  EXPECT_FALSE(game.deferred_update);
  // The cost of a spread Update is given back when its last part is applied. If some were kept,
  // the pending work would creep up to the reader's bound and stall the connection.
  EXPECT_EQ(link().pending_work, net::WorkCost{}) << "the game gives back all the work it took";
}

// Each of the three parts has loot near the player, so each would set off the sound by itself; the
// deferred Update has to remember that it was heard.
TEST_F(GameLife, LootInEveryPartOfASpreadUpdateIsHeardOnce) {
  enter(0);
  proto::server::Update loot;
  for (size_t k = 0; k < 2 * kNewObjectsPerFrame + 10; ++k)
    loot.new_objects.push_back(new_object(int32_t(100 + k), 0x0500, 11, 11));
  link().push_packet(loot);
  for (int32_t now = 100; now <= 300; now += 100) game.update(now, defs);
  EXPECT_FALSE(game.deferred_update);
  EXPECT_EQ(std::count(game.sounds.begin(), game.sounds.end(), QueuedSound{"loot_appears", 1.0f, 0}), 1);
}

// The speed factor follows the ground when a Move leaves, not when the tile arrives. The mud under
// the player thus changes nothing at first, and the Move that answers the Tick brings 0.5.
TEST_F(GameLife, TheGroundUnderThePlayerIsLookedAtOnceAMoveWentOutEvenBehindASpreadUpdate) {
  ASSERT_TRUE(data::load_ground_defs(defs, R"(<Grounds><Ground type="0x02" id="Mud"><Speed>0.5</Speed></Ground></Grounds>)").ok());
  enter(0);
  proto::server::Update mud;
  mud.tiles.push_back({10, 10, 0x02});
  deliver(mud, 10);
  ASSERT_EQ(game.world->ground_speed_factor, 1.0);
  proto::server::Update flood;
  // Twice the budget of a frame, so 500 objects are still waiting after one update and the Tick is
  // not applied yet, though its Move has gone out.
  for (size_t k = 0; k < 2 * kNewObjectsPerFrame; ++k) flood.new_objects.push_back(new_object(int32_t(100 + k), kSlimeType, 2, 2));
  link().push_packet(flood);
  link().push_packet(proto::server::Tick{1, 0, {}});  // answered with a Move at once
  game.update(100, defs);
  ASSERT_TRUE(game.deferred_update) << "the Tick waits behind the rest of the flood";
  EXPECT_EQ(game.world->ground_speed_factor, 0.5);
}

// A latency of -1 in the Ping means that none is known and clears the earlier value. Both Pings
// are answered all the same.
TEST_F(GameLife, PingSetsTheLatencyAndIsAnswered) {
  enter(0);
  deliver(proto::server::Ping{5, 42}, 10);
  EXPECT_EQ(game.latency, 42);
  deliver(proto::server::Ping{6, -1}, 20);
  EXPECT_FALSE(game.latency);
  EXPECT_EQ(link().sent_of<proto::client::Pong>().size(), 2u);
}

TEST_F(GameLife, ChatLogKeepsTheNewest200LinesAndRecordsWhisperPartners) {
  // The player must be called Me, since the session tells whispers received from whispers sent by
  // comparing names.
  enter(0, map_info(), {{31, std::string("Me")}});
  for (int i = 0; i < 201; ++i) game.add_chat_line("", "", std::to_string(i), 0, 0, -1, i);
  ASSERT_EQ(game.chat.size(), 200u);
  EXPECT_EQ(game.chat.front().text, "1");

  game.add_chat_line("Ann", "Me", "psst", 0, 0, 1, 0);
  game.add_chat_line("Ann", "Me", "again", 0, 0, 1, 0);
  game.add_chat_line("Bob", "Me", "hey", 0, 0, 1, 0);
  game.add_chat_line("Me", "Ann", "yes?", 0, 0, 1, 0);
  game.add_chat_line("Me", "*Guild*", "all", 0, 0, 1, 0);
  // The partner is the other side of a whisper, whoever wrote it. Ann's second line in a row adds
  // nothing, but she is listed again after Bob; a line to the guild has no partner.
  EXPECT_THAT(game.whisper_partners, ElementsAre("Ann", "Bob", "Ann"));
}

TEST_F(GameLife, FinishLogsTheSentCountsWithoutSecrets) {
  LogCapture log;
  enter(0);
  game.send(proto::client::Escape{});
  game.send(proto::client::CancelTrade{});
  game.send(proto::client::CancelTrade{});
  const FinishedGame finished = game.finish();
  EXPECT_EQ(finished.character_id, kCharId);
  EXPECT_FALSE(finished.died);
  EXPECT_TRUE(link().closed);
  // The counts are listed by packet name, not in the order sent, and the Hello is not among them.
  EXPECT_THAT(log.text(), HasSubstr(R"(sent: {"CancelTrade": 2, "Escape": 1})"));
  EXPECT_THAT(log.text(), Not(HasSubstr("encrypted")));
}

TEST_F(GameLife, ServerTextIsEscapedInLogLines) {
  LogCapture log;
  enter(0);
  // A retry has to be running, because that is where the text of an account in use goes into the
  // log. A raw line break in it would make the rest look like an entry of its own.
  link().push_closed("dropped");
  game.update(0, defs);
  game.update(500, defs);
  deliver(proto::server::Failure{0, "Account in Use\nfake line"}, 510);
  EXPECT_THAT(log.text(), Not(HasSubstr("\nfake line")));
}

TEST_F(GameLife, AFailuresReasonIsWhatThePlayerReadsAfterTheCloseAndIsLogged) {
  struct Case {
    std::string sent, shown, logged;
  };
  const std::string long_reason(300, 'x');
  const std::string no_reason(kNoReasonText);
  // The status shows the reason escaped and cut to 200 characters with an ellipsis; an empty or
  // blank one gives kNoReasonText. The log keeps what was sent: an empty reason leaves the line
  // ending right after the prefix, and a tab appears as \t. For the long reason just the first 20
  // characters are checked.
  for (const Case& c : {Case{"Server is full", "Server is full", "Server is full"},
                        Case{"Banned\nfor cheating", "Banned\\nfor cheating", "Banned\\nfor cheating"},
                        Case{long_reason, std::string(200, 'x') + "…", std::string(20, 'x')},
                        Case{"", no_reason, "\n"}, Case{" \t ", no_reason, " \\t \n"}}) {
    SCOPED_TRACE(c.shown);
    LogCapture log;
    FakeNetwork net;
    Game g =
        Game::create({"h", std::nullopt, 1}, hello(), {world::CharacterChoice::Load{kCharId}}, net.opener());
    net.last().events.push_back(net::event::Connected{});
    net.last().push_packet(proto::server::Failure{0, c.sent});
    // The close comes in the same frame and must not replace the reason with a "Disconnected"
    // text.
    net.last().push_closed("the server closed the connection");
    g.update(0, defs);
    EXPECT_TRUE(g.ended);
    EXPECT_EQ(g.status, c.shown);
    // A line ends in "\r\n" in the Windows build.
    std::string logged = log.text();
    std::erase(logged, '\r');
    EXPECT_THAT(logged, HasSubstr("the server failed the session: " + c.logged));
  }
}

// Connected, MapInfo and Joined each count as a step forward and restart the ten seconds:
// Connected at 0 is silent from 10000, Joined at 25000 from 35000. A step after the silence also
// brings the ordinary status back.
TEST_F(GameLife, EnteringSaysSoUntilThePlayersObjectAndThenThatTheServerIsSilent) {
  const std::string silent(kSilentServerText);
  link().events.push_back(net::event::Connected{});
  game.update(0, defs);
  game.update(kSilentServerMs - 1, defs);
  EXPECT_EQ(game.status, "Connected, entering the game…");
  game.update(kSilentServerMs, defs);
  EXPECT_EQ(game.status, silent) << "no map information";

  deliver(map_info("Nexus", "The Nexus"), 20'000);
  EXPECT_EQ(game.status, "Entering The Nexus…");
  deliver(proto::server::Joined{kPlayerId, kCharId}, 25'000);
  EXPECT_EQ(game.status, "Entering The Nexus…");
  game.update(34'999, defs);
  EXPECT_EQ(game.status, "Entering The Nexus…");
  game.update(35'000, defs);
  EXPECT_EQ(game.status, silent) << "joined, and no player's object";

  add_object(kPlayerId, kPlayerType, 10.5f, 10.5f, {}, 36'000);
  EXPECT_EQ(game.status, "");
  game.update(60'000, defs);
  EXPECT_EQ(game.status, "") << "in the world the silence is not counted";
}

// Bytes that go on arriving (a world sent slowly, or far behind) are no silence: the status says
// the server is still sending until they stop too.
TEST_F(GameLife, EnteringWhileBytesStillArriveSaysTheServerIsStillSending) {
  link().events.push_back(net::event::Connected{});
  game.update(0, defs);
  // The last step forward was at 0, so from 10000 on the status would report silence. The byte
  // count still grows each second, which selects the slow-server text instead.
  for (int32_t now = 1000; now <= 15'000; now += 1000) {
    link().received += 100;
    game.update(now, defs);
  }
  EXPECT_EQ(game.status, kSlowServerText);
  game.update(15'000 + kSilentServerMs - 1, defs);
  EXPECT_EQ(game.status, kSlowServerText);
  // Silence is measured from the last growth of the byte count, at 15000, and so begins at 25000.
  game.update(15'000 + kSilentServerMs, defs);
  EXPECT_EQ(game.status, kSilentServerText) << "the bytes stopped too";
  link().received += 100;
  // Arriving bytes alone would bring back only the slow-server text; the MapInfo is a step forward
  // and restores the entry status.
  deliver(map_info("Nexus", "The Nexus"), 26'000);
  EXPECT_EQ(game.status, "Entering The Nexus…");
}

}  // namespace
}  // namespace qlm::app
