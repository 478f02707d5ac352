#pragma once
// A game driven frame by frame through the frame driver over the null GPU device, fed by the
// flood's packets from a queue instead of a socket: the flood and crowd benchmarks' client.

#include <time.h>

#include <deque>
#include <memory>
#include <optional>

#include "client/app.hpp"
#include "null_device.hpp"
#include "shell/handler.hpp"
#include "testpeer/flood_peer.hpp"
#include "view/world_objects_scene.hpp"

namespace qlm::bench {

// The calling thread's CPU time: a loaded machine taking the core away does not count.
inline double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct FloodGame {
  app::App app;
  std::shared_ptr<std::deque<net::ConnectionEvent>> events =
      std::make_shared<std::deque<net::ConnectionEvent>>();

  void push(proto::ServerPacket packet) {
    events->push_back(net::event::Packet{std::make_unique<proto::ServerPacket>(std::move(packet))});
  }
  // Fresh graphics, the flood's map and the player in it, then quiet frames that warm the caches;
  // false when the player did not get in.
  bool start(uint32_t width, uint32_t height) {
    app.start = app::Clock::now();
    app.graphics = app::testing::null_device_graphics(width, height);
    if (!app.graphics) return false;
    const app::LinkOpener opener = [events = events](const net::ConnectTarget&,
                                                     std::shared_ptr<app::SharedSession>) {
      return app::GameLink{.send = [](const proto::ClientPacket&) {},
                           .close = [] {},
                           .next_event = [events]() -> std::optional<net::ConnectionEvent> {
                             if (events->empty()) return std::nullopt;
                             net::ConnectionEvent event = std::move(events->front());
                             events->pop_front();
                             return event;
                           },
                           .done = [](net::WorkCost) {}};
    };
    proto::client::Hello hello;
    hello.build_version = "1.0.0";
    app.set_session(app::Game::create({"127.0.0.1", std::nullopt, 2050}, hello,
                                      world::CharacterChoice{world::CharacterChoice::Load{1}}, opener));
    events->push_back(net::event::Connected{});
    push(testpeer::flood_map());
    push(testpeer::flood_arrival());
    push(proto::server::Joined{testpeer::kFloodPlayerId, 1});
    for (int i = 0; i < 60; ++i) frame();
    return app.session && app.session->world && app.session->world->player();
  }
  void frame() {
    app::drive_frame(app);
    drop_recorded_frame(app.graphics->renderer);
  }
};

}  // namespace qlm::bench
