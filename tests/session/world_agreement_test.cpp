// The answers the client sends tell the server the world as the client has it. The whole client,
// run frame after frame by its frame driver over the null device, plays against a scripted world
// server over a real loopback socket, answered by the connection's real reader: a teleport
// behind a flood of new objects, a teleport the World refuses, a shot behind a spread Update, and
// the times of every packet across frames held to a frame-rate cap.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/log.hpp"
#include "client/app.hpp"
#include "render/gpu_null.hpp"
#include "shell/handler.hpp"
#include "testpeer/peer_link.hpp"
#include "testpeer/test_world_peer.hpp"
#include "view/world_objects_scene.hpp"

namespace qlm::app {
namespace {

using namespace std::chrono_literals;
namespace server = proto::server;
namespace client = proto::client;

constexpr int32_t kPlayer = 1;
constexpr int32_t kSlimeId = 2;
constexpr int32_t kWizard = 0x030E;
constexpr int32_t kSlime = 0x0600;
constexpr uint16_t kSide = 128;
constexpr float kMiddle = kSide / 2 + 0.5f;
constexpr double kMaxWalkSpeed = 10;  // squares per second: more than any player walks

server::NewObject object_at(int32_t id, int32_t type, float x, float y,
                            std::vector<proto::StatEntry> stats = {}) {
  server::NewObject added{type, proto::ObjectStatus{id, x, y, {}}};
  added.status.stats.assign(stats.begin(), stats.end());
  return added;
}

// New objects far from the player, out of its sight, on ground the client does not know.
server::Update far_crowd(int count) {
  server::Update update;
  for (int k = 0; k < count; ++k)
    update.new_objects.push_back(
        object_at(1000 + k, kSlime, 2.5f + float(k % 30) * 0.5f, 100.5f + float(k / 30 % 50) * 0.5f));
  return update;
}

// One client packet and when it came, on the application clock of the client under test.
struct Received {
  proto::ClientPacket packet;
  std::chrono::steady_clock::time_point at;
};

// A world server that greets the client, puts its player in the middle of a square of grass,
// ticks every 100 ms and pings every 300 ms; the test queues whatever else it should send.
class ScriptedWorld {
 public:
  static std::unique_ptr<ScriptedWorld> start() {
    auto peer = testpeer::TestWorldPeer::start(60s);
    if (!peer) return nullptr;
    std::unique_ptr<ScriptedWorld> world(new ScriptedWorld);
    world->peer_ = std::move(*peer);
    world->thread_ = std::thread([raw = world.get()] { raw->run(); });
    return world;
  }
  ~ScriptedWorld() {
    stopping_ = true;
    thread_.join();
  }
  uint16_t port() const { return peer_->port(); }
  void send(proto::ServerPacket packet) {
    std::lock_guard lock(mutex_);
    outgoing_.push_back(std::move(packet));
  }
  std::vector<Received> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // The longest the server's loop went between two reads: a loaded machine can hold this thread
  // back, and what the client sent meanwhile arrives that much later.
  std::chrono::steady_clock::duration longest_pause() const {
    std::lock_guard lock(mutex_);
    return longest_pause_;
  }
  template <class T>
  std::vector<T> received_of() const {
    std::vector<T> found;
    for (const Received& r : received())
      if (const T* p = std::get_if<T>(&r.packet)) found.push_back(*p);
    return found;
  }

 private:
  ScriptedWorld() = default;
  void run() {
    std::unique_ptr<testpeer::PeerLink> link;
    while (!stopping_ && !link) link = peer_->accept(100ms);
    if (!link) return;
    testpeer::FrameReader reader(*link);
    const auto send_now = [&](const proto::ServerPacket& packet) {
      return link->send(proto::encode_server_packet(packet));
    };
    bool joined = false;
    int32_t tick_id = 0, ping_serial = 0;
    auto next_tick = std::chrono::steady_clock::now(), next_ping = next_tick;
    auto last_read = next_tick;
    while (!stopping_ && !link->ended()) {
      {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex_);
        if (joined) longest_pause_ = std::max(longest_pause_, now - last_read);
        last_read = now;
      }
      if (std::optional<testpeer::ReceivedFrame> frame = reader.next(2ms)) {
        base::Result<proto::ClientPacket> decoded = proto::decode_client_packet(frame->id, frame->payload);
        if (!decoded) break;
        {
          std::lock_guard lock(mutex_);
          received_.push_back({*decoded, std::chrono::steady_clock::now()});
        }
        if (std::holds_alternative<client::Hello>(*decoded)) {
          server::MapInfo map;
          map.width = map.height = kSide;
          map.name = map.display_name = "Agreement";
          if (!send_now(map)) break;
        } else if (std::holds_alternative<client::Load>(*decoded) && !joined) {
          joined = true;
          server::Update arrival;
          for (int y = -20; y <= 20; ++y)
            for (int x = -20; x <= 20; ++x)
              arrival.tiles.push_back({int16_t(kSide / 2 + x), int16_t(kSide / 2 + y), 0});
          arrival.new_objects.push_back(
              object_at(kPlayer, kWizard, kMiddle, kMiddle,
                        {{0, 200}, {1, 200}, {3, 100}, {4, 100}, {31, std::string("Agreed")}}));
          if (!send_now(arrival) || !send_now(server::Joined{kPlayer, 1})) break;
        }
      }
      if (!joined) continue;
      std::deque<proto::ServerPacket> queued;
      {
        std::lock_guard lock(mutex_);
        queued.swap(outgoing_);
      }
      for (const proto::ServerPacket& packet : queued) send_now(packet);
      const auto now = std::chrono::steady_clock::now();
      if (now >= next_tick) {
        next_tick = now + 100ms;
        send_now(server::Tick{++tick_id, 100, {}});
      }
      if (now >= next_ping) {
        next_ping = now + 300ms;
        send_now(server::Ping{++ping_serial, 0});
      }
    }
  }

  std::unique_ptr<testpeer::TestWorldPeer> peer_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::deque<proto::ServerPacket> outgoing_;
  std::vector<Received> received_;
  std::chrono::steady_clock::duration longest_pause_{};
};

// The whole client over the null device, in the world of a scripted server.
struct Agreement : ::testing::Test {
  std::unique_ptr<ScriptedWorld> world = ScriptedWorld::start();
  App app;
  render::gpu::NullDevice* null_device = nullptr;

  void SetUp() override {
    base::init_logging({"warn", "never", nullptr});
    ASSERT_TRUE(world);
    app.start = Clock::now();
    app.graphics = testing::null_device_graphics(800, 600);
    ASSERT_TRUE(app.graphics);
    null_device = &static_cast<render::gpu::NullDevice&>(*app.graphics->renderer.device);
    null_device->keep_texture_bytes = false;
    proto::client::Hello hello;
    hello.build_version = "1.0.0";
    hello.game_id = -2;
    app.set_session(Game::create({"127.0.0.1", std::nullopt, world->port()}, hello,
                                 world::CharacterChoice{world::CharacterChoice::Load{1}},
                                 app.open_game_link));
    ASSERT_TRUE(frames_until([&] { return player() != nullptr; }, 20s));
  }
  void TearDown() override {
    if (app.session) app.session->finish();
  }

  void frame() {
    drive_frame(app);
    null_device->submissions.clear();
    null_device->texture_writes.clear();
  }
  bool frames_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline && app.session && !app.session->ended) {
      frame();
      if (done()) return true;
    }
    return false;
  }
  void frames_for(std::chrono::milliseconds span) {
    frames_until([] { return false; }, span);
  }
  const world::WorldObject* player() const {
    return app.session && app.session->world ? app.session->world->player() : nullptr;
  }
  int32_t app_ms(Clock::time_point at) const { return int32_t(frame_clock_ms(app.start, at)); }
};

double distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// The Moves and their records after the first GotoAck, each against the target and the time the
// player had to walk since.
void expect_moves_start_from(const std::vector<Received>& received, float tx, float ty) {
  std::optional<int32_t> acked;
  int moves = 0;
  for (const Received& r : received) {
    if (const auto* ack = std::get_if<client::GotoAck>(&r.packet); ack && !acked) acked = ack->time;
    const auto* move = std::get_if<client::Move>(&r.packet);
    if (!acked || !move) continue;
    ++moves;
    const auto reach = [&](int32_t time) {
      return 1.5 + kMaxWalkSpeed * std::max(0, time - *acked) / 1000.0;
    };
    EXPECT_LE(distance(move->x, move->y, tx, ty), reach(move->time))
        << "Move " << move->tick_id << " at (" << move->x << ", " << move->y << ")";
    for (const proto::MoveRecord& record : move->records) {
      EXPECT_LE(distance(record.x, record.y, tx, ty), reach(record.time))
          << "a record of Move " << move->tick_id << " at " << record.time;
    }
  }
  ASSERT_TRUE(acked) << "no GotoAck";
  EXPECT_GE(moves, 5);
}

TEST_F(Agreement, AGotoBehindTenThousandNewObjectsMovesEveryLaterMoveAndTheWorld) {
  app.held_keys.insert(key::ArrowRight);
  frames_for(600ms);  // walking
  const float tx = kMiddle - 10, ty = kMiddle + 6;
  world->send(far_crowd(10000));
  world->send(server::Goto{kPlayer, tx, ty});
  ASSERT_TRUE(frames_until([&] { return !world->received_of<client::GotoAck>().empty(); }, 10s));
  const Clock::time_point acked = Clock::now();
  frames_for(1000ms);  // walking on, while the World may still be behind
  app.held_keys.clear();
  const Clock::time_point stopped = Clock::now();
  ASSERT_TRUE(frames_until(
      [&] { return app.session->world->objects.size() > 10000 && !app.session->deferred_update; }, 20s));
  frames_for(1500ms);

  expect_moves_start_from(world->received(), tx, ty);
  ASSERT_TRUE(player());
  const double walked = kMaxWalkSpeed * std::chrono::duration<double>(stopped - acked).count();
  EXPECT_LE(distance(player()->x, player()->y, tx, ty), 1.5 + walked + 0.5)
      << "the World's player stands at (" << player()->x << ", " << player()->y << ")";
}

TEST_F(Agreement, AGotoTheWorldRefusesLeavesEveryMoveFinite) {
  frames_for(300ms);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  world->send(server::Goto{kPlayer, nan, nan});
  ASSERT_TRUE(frames_until([&] { return !world->received_of<client::GotoAck>().empty(); }, 10s));
  frames_for(1000ms);
  int after = 0;
  bool acked = false;
  std::optional<std::pair<float, float>> before;
  for (const Received& r : world->received()) {
    acked = acked || std::holds_alternative<client::GotoAck>(r.packet);
    const auto* move = std::get_if<client::Move>(&r.packet);
    if (!move) continue;
    if (!acked) {
      before = {move->x, move->y};
      continue;
    }
    ++after;
    EXPECT_TRUE(std::isfinite(move->x) && std::isfinite(move->y)) << "Move " << move->tick_id;
    EXPECT_EQ(std::pair(move->x, move->y), before) << "the player never moved";
  }
  EXPECT_GE(after, 5);
  ASSERT_TRUE(player());
  EXPECT_EQ(player()->x, kMiddle);
}

TEST_F(Agreement, AShotBehindASpreadUpdateIsAcknowledgedAtItsStartInTheWorld) {
  server::Update slime;
  slime.new_objects.push_back(object_at(kSlimeId, kSlime, kMiddle + 3, kMiddle, {{0, 60}, {1, 60}}));
  world->send(slime);
  ASSERT_TRUE(frames_until([&] { return app.session->world->find(kSlimeId) != nullptr; }, 10s));
  world->send(far_crowd(10000));
  server::EnemyShoot shot;
  shot.bullet_id = 77;
  shot.owner_id = kSlimeId;
  shot.start_x = kMiddle + 3;
  shot.start_y = kMiddle;
  shot.angle = 1.5f;  // away from the player
  shot.damage = 1;
  world->send(shot);
  std::optional<int32_t> started;
  ASSERT_TRUE(frames_until(
      [&] {
        for (const world::LiveProjectile& p : app.session->world->projectiles)
          if (p.owner_id == kSlimeId) started = p.start_time;
        return started.has_value();
      },
      20s));
  ASSERT_TRUE(frames_until([&] { return !world->received_of<client::ShootAck>().empty(); }, 5s));
  EXPECT_EQ(world->received_of<client::ShootAck>().front().time, *started);
}

// The time of every timed packet the client sent, in the order the server received them, and
// when it came.
std::vector<std::pair<int32_t, Clock::time_point>> packet_times(const std::vector<Received>& received) {
  std::vector<std::pair<int32_t, Clock::time_point>> times;
  for (const Received& r : received) {
    std::visit(
        [&](const auto& p) {
          if constexpr (requires { p.time; }) times.push_back({p.time, r.at});
        },
        r.packet);
  }
  return times;
}

TEST_F(Agreement, PacketTimesNeverGoBackAndKeepWithinAFrameOfTheClockUnderAFrameCap) {
  // A slime that shoots now and then: the game acknowledges its shots from its own frames,
  // between the answers of the reader.
  server::Update slime;
  slime.new_objects.push_back(object_at(kSlimeId, kSlime, kMiddle + 3, kMiddle, {{0, 60}, {1, 60}}));
  world->send(slime);
  server::EnemyShoot shot;
  shot.owner_id = kSlimeId;
  shot.start_x = kMiddle + 3;
  shot.start_y = kMiddle;
  shot.angle = 1.5f;
  app.settings.maxFps = 30;
  app.held_keys.insert(key::ArrowDown);
  const auto begun = Clock::now();
  Clock::time_point last = begun, next_shot = begun + 300ms;
  Clock::duration longest{};
  while (Clock::now() - begun < 4s) {
    const Clock::time_point start = Clock::now();
    longest = std::max(longest, start - last);
    last = start;
    frame();
    if (Clock::now() - begun > 2s) app.held_keys.clear();
    if (Clock::now() >= next_shot) {
      next_shot += 150ms;
      ++shot.bullet_id;
      world->send(shot);
    }
  }
  const std::vector<Received> received = world->received();
  const auto times = packet_times(received);
  ASSERT_GT(times.size(), 50u);
  std::optional<int32_t> previous_move;
  for (const client::Move& move : world->received_of<client::Move>()) {
    for (const proto::MoveRecord& record : move.records) {
      if (previous_move) {
        EXPECT_GE(record.time, *previous_move) << "a record before the previous Move";
      }
      EXPECT_LE(record.time, move.time) << "a record after its Move";
    }
    previous_move = move.time;
  }
  ASSERT_GE(world->received_of<client::ShootAck>().size(), 5u) << "the game's own packets are judged too";
  const auto ms = [](Clock::duration d) {
    return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  // The way from the client to the server: 50 ms, or longer where the server's thread was held.
  const int32_t frame_ms = ms(longest), way_ms = std::max(50, ms(world->longest_pause()) + 20);
  int32_t latest = std::numeric_limits<int32_t>::min();
  for (size_t i = 0; i < times.size(); ++i) {
    const auto [time, at] = times[i];
    EXPECT_GE(time, latest) << "packet time " << i << " went back";
    latest = std::max(latest, time);
    EXPECT_LE(time, app_ms(at)) << "a time ahead of the clock";
    EXPECT_LE(app_ms(at) - time, frame_ms + way_ms)
        << "a time more than a frame (" << frame_ms << " ms) and the way (" << way_ms
        << " ms) behind the clock";
  }
}

}  // namespace
}  // namespace qlm::app
