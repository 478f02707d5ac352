/*
 * Plays one scripted session with a single client on a background thread. FloodPeer::start hands
 * the listening peer to that thread; run waits for a connection, answers Hello with the map and
 * the first Load or Create with the arrival Update and Joined, then mixes reading replies with
 * sending ticks, pings and crowd Updates, each on its own timer. One thread does both, so a send
 * that blocks also holds up the reading. Callers follow progress through the atomics and through
 * answers_, which mutex_ guards.
 */
#include "testpeer/flood_peer.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "proto/client_packet.hpp"
#include "testpeer/peer_link.hpp"
#include "testpeer/test_world_peer.hpp"

namespace qlm::testpeer {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace server = proto::server;
namespace client = proto::client;

// Object types of the sample assets (assets/xml).
constexpr int32_t kWizard = 0x030E;
constexpr int32_t kKnight = 0x0300;
constexpr int32_t kPlainTypes[] = {0x0600, 0x0110, 0x0112, 0x0113};  // slime, oak tree, bones, torch
constexpr int16_t kGrass = 0x00;
constexpr int kGroundRadius = 20;  // squares of ground around the player
constexpr float kMiddle = kFloodMapSide / 2 + 0.5f;

server::NewObject object_at(int32_t id, int32_t type, float x, float y, std::vector<proto::StatEntry> stats) {
  server::NewObject added{type, proto::ObjectStatus{id, x, y, {}}};
  added.status.stats.assign(stats.begin(), stats.end());
  return added;
}

// A spread of points that repeats nothing: the golden angle around the middle.
std::pair<float, float> spread(int n, float step) {
  // The square root keeps the density even as n grows: with step 0.08, n = 0 lies 0.08 from the
  // middle and n = 9999 lies 8 away.
  const double radius = std::sqrt(double(n) + 1) * step, angle = n * 2.399963229728653;
  return {kMiddle + float(radius * std::cos(angle)), kMiddle + float(radius * std::sin(angle))};
}

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

}  // namespace

server::MapInfo flood_map() {
  server::MapInfo map;
  map.width = kFloodMapSide;
  map.height = kFloodMapSide;
  map.name = "Flood";
  map.display_name = "Flood";
  map.seed = 7;
  return map;
}

server::Update flood_arrival() {
  server::Update update;
  for (int y = -kGroundRadius; y <= kGroundRadius; ++y) {
    for (int x = -kGroundRadius; x <= kGroundRadius; ++x) {
      update.tiles.push_back({int16_t(kFloodMapSide / 2 + x), int16_t(kFloodMapSide / 2 + y), kGrass});
    }
  }
  update.new_objects.push_back(
      object_at(kFloodPlayerId, kWizard, kMiddle, kMiddle,
                {{0, 200}, {1, 200}, {3, 100}, {4, 100}, {31, std::string("Flooded")}}));
  return update;
}

server::Update flood_update(const FloodPlan& plan, int index) {
  // With cycle 3, index 7 becomes 1, so the same ids, places and dyes come again; index 3 becomes
  // 0 and brings the plain objects back too.
  if (plan.cycle > 0) index %= plan.cycle;
  server::Update update;
  // Ids start at 1000, clear of the player's own id 1; with 500 players per Update, index 2 covers
  // 2000 to 2499.
  const int first = 1000 + index * plan.players_per_update;
  for (int k = 0; k < plan.players_per_update; ++k) {
    const int look = index * plan.players_per_update + k;
    const auto [x, y] = spread(look, 0.08f);
    // The product wraps at 32 bits and the shift leaves 24 of them under a fixed top byte: look 1
    // gives 0x019E3779, and the XOR below makes 0x0161C886 of it.
    const auto dye = static_cast<int32_t>(0x01000000u | (static_cast<uint32_t>(look) * 2654435761u >> 8));
    update.new_objects.push_back(object_at(first + k, kKnight, x, y,
                                           {{0, 100},
                                            {1, 100},
                                            {2, 100 + look % 1500},
                                            {32, dye},
                                            {33, dye ^ 0x00FFFFFF},
                                            {31, "Crowd" + std::to_string(look)}}));
  }
  if (index == 0) {
    // Counted from the whole plan and not from the cycle, so these ids lie past the players' ids.
    const int plain_first = 1000 + plan.updates * plan.players_per_update;
    for (int k = 0; k < plan.plain_objects; ++k) {
      const auto [x, y] = spread(k, 0.6f);
      update.new_objects.push_back(object_at(plain_first + k, kPlainTypes[k % 4], std::floor(x) + 0.5f,
                                             std::floor(y) + 0.5f, {{0, 100}, {1, 100}}));
    }
  }
  return update;
}

base::Result<std::unique_ptr<FloodPeer>> FloodPeer::start(FloodPlan plan,
                                                          std::chrono::milliseconds lifetime) {
  auto peer = TestWorldPeer::start(lifetime);
  if (!peer) return peer.error();
  std::unique_ptr<FloodPeer> flood(new FloodPeer(plan));
  flood->peer_ = std::move(*peer);
  flood->port_ = flood->peer_->port();
  // Started last, once peer_ and port_ are set; the raw pointer stays valid because the destructor
  // joins the thread before the members go.
  flood->thread_ = std::thread([raw = flood.get()] { raw->run(); });
  return flood;
}

FloodPeer::FloodPeer(FloodPlan plan) : plan_(plan) {}

FloodPeer::~FloodPeer() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

std::vector<AnswerDelay> FloodPeer::answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

void FloodPeer::run() {
  std::unique_ptr<PeerLink> link;
  while (!stopping_ && !link) link = peer_->accept(100ms);
  if (!link) return;
  FrameReader reader(*link);
  const auto send = [&](const proto::ServerPacket& packet) {
    return link->send(proto::encode_server_packet(packet));
  };
  const Clock::time_point begun = Clock::now();
  // Called before the send, so the measured delay includes any time the send spends blocked.
  const auto note_sent = [&](bool ping, int32_t serial) {
    std::lock_guard lock(mutex_);
    answers_.push_back({ping, serial, Clock::now(), std::chrono::milliseconds(-1)});
  };
  // Searches from the newest entry back. The first answer sets the delay; a repeated one or an
  // unknown serial changes nothing.
  const auto note_answer = [&](bool ping, int32_t serial) {
    std::lock_guard lock(mutex_);
    for (size_t i = answers_.size(); i-- > 0;) {
      AnswerDelay& a = answers_[i];
      if (a.ping != ping || a.serial != serial) continue;
      if (a.delay.count() < 0) a.delay = since(a.sent);
      return;
    }
  };

  bool joined = false;
  int flood_index = 0;
  int32_t tick_id = 0, ping_serial = 0;
  Clock::time_point next_tick{}, next_ping{}, next_update{}, flood_begun{};
  while (!stopping_ && !link->ended()) {
    // Takes at most one frame per pass, and the short wait lets the timers below run while the
    // client is silent.
    if (std::optional<ReceivedFrame> frame = reader.next(joined ? 2ms : 10ms)) {
      base::Result<proto::ClientPacket> decoded = proto::decode_client_packet(frame->id, frame->payload);
      if (!decoded) break;
      if (std::holds_alternative<client::Hello>(*decoded)) {
        if (!send(flood_map())) break;
      } else if (std::holds_alternative<client::Load>(*decoded) ||
                 std::holds_alternative<client::Create>(*decoded)) {
        // A second Load or Create must not send the arrival again or restart the timers.
        if (joined) continue;
        joined = true;
        if (!send(flood_arrival()) || !send(server::Joined{kFloodPlayerId, 1})) break;
        const Clock::time_point now = Clock::now();
        next_tick = now;
        next_ping = now + 100ms;
        next_update = now + 300ms;  // the client has drawn its first frames
      } else if (const auto* move = std::get_if<client::Move>(&*decoded)) {
        note_answer(false, move->tick_id);
      } else if (const auto* pong = std::get_if<client::Pong>(&*decoded)) {
        note_answer(true, pong->serial);
      } else if (std::holds_alternative<client::UpdateAck>(*decoded)) {
        ++update_acks_;
      }
    }
    if (!joined) continue;
    const Clock::time_point now = Clock::now();
    if (now >= next_tick) {
      // Counted from now and not from the last due time, so a pass held up by a blocked send is
      // not followed by a burst of late ticks.
      next_tick = now + plan_.tick_every;
      server::Tick tick;
      tick.tick_id = ++tick_id;
      tick.tick_time = static_cast<int32_t>(plan_.tick_every.count());
      note_sent(false, tick.tick_id);
      if (!send(tick)) break;
    }
    if (now >= next_ping) {
      next_ping = now + plan_.ping_every;
      ++ping_serial;
      note_sent(true, ping_serial);
      if (!send(server::Ping{ping_serial, static_cast<int32_t>(since(begun).count())})) break;
    }
    // Moves along until the first Update goes out and then stays, so flood_for runs from that
    // Update.
    if (flood_index == 0) flood_begun = now;
    const bool time_up = plan_.flood_for.count() > 0 && now - flood_begun >= plan_.flood_for;
    if (flood_index < plan_.updates && now >= next_update && !time_up) {
      next_update = now + plan_.gap;
      if (!send(flood_update(plan_, flood_index++))) break;
    }
    // Also set when flood_for runs out before the plan does; ticks and pings go on after it.
    if (flood_index == plan_.updates || (time_up && flood_index > 0)) flood_sent_ = true;
  }
}

}  // namespace qlm::testpeer
