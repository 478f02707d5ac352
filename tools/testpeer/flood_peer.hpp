#pragma once
// A hostile world server for tests and benchmarks: once the client has joined it floods it with
// new players, each with a size and two dyes of its own, and with plain new objects, while it
// keeps sending the ticks and pings the client must answer. It notes when each answer came, so a
// caller can tell whether the client kept up.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/result.hpp"
#include "proto/server_packet.hpp"

namespace qlm::testpeer {

class TestWorldPeer;

struct FloodPlan {
  int updates = 20;  // Updates of new players, one every `gap`
  int players_per_update = 500;
  int plain_objects = 0;  // sent with the first of them
  std::chrono::milliseconds gap{20};
  std::chrono::milliseconds tick_every{200};
  std::chrono::milliseconds ping_every{500};
  // With a count, Update `index` brings again the players of Update `index % cycle`: a flood
  // without end that the world holds in bounded room.
  int cycle = 0;
  // With a length, the flood ends that long after its first Update, however many were sent: a
  // client that reads slowly slows the sending down.
  std::chrono::milliseconds flood_for{0};
};

// Where the flood's objects stand: the player at the middle of a square map of this side.
inline constexpr uint16_t kFloodMapSide = 128;
inline constexpr int32_t kFloodPlayerId = 1;

// The packets of the flood, as the peer sends them; also what a benchmark feeds the client.
proto::server::MapInfo flood_map();
// The player's square of ground around it and the player's own object.
proto::server::Update flood_arrival();
// Update `index` of the plan: its players (ids after those of the updates before), and with the
// first one the plain objects.
proto::server::Update flood_update(const FloodPlan& plan, int index);

// One Tick or Ping the peer sent, and when its answer (Move or Pong) came; an answer that never
// came has a negative delay.
struct AnswerDelay {
  bool ping = false;  // else a tick
  int32_t serial = 0;
  std::chrono::steady_clock::time_point sent;
  std::chrono::milliseconds delay{-1};
};

class FloodPeer {
 public:
  // Listens on 127.0.0.1 (port chosen by the system) for one client and serves it on a thread
  // of its own until destroyed or until the lifetime is over.
  static base::Result<std::unique_ptr<FloodPeer>> start(
      FloodPlan plan, std::chrono::milliseconds lifetime = std::chrono::seconds(60));
  ~FloodPeer();
  FloodPeer(const FloodPeer&) = delete;
  FloodPeer& operator=(const FloodPeer&) = delete;

  uint16_t port() const { return port_; }
  // Every Update of the plan has been sent.
  bool flood_sent() const { return flood_sent_.load(); }
  int update_acks() const { return update_acks_.load(); }
  // Every Tick and Ping sent so far, in the order sent.
  std::vector<AnswerDelay> answers() const;

 private:
  explicit FloodPeer(FloodPlan plan);
  void run();

  FloodPlan plan_;
  std::unique_ptr<TestWorldPeer> peer_;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> flood_sent_{false};
  std::atomic<int> update_acks_{0};
  mutable std::mutex mutex_;
  std::vector<AnswerDelay> answers_;
};

}  // namespace qlm::testpeer
