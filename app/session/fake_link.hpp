#pragma once
// A scripted stand-in for the game connection: tests push the events a connection would deliver
// and read back what the session sent on each connection it opened. Like the real reader, it
// answers each packet as it hands it over, at the time of the game's current frame.

#include <deque>
#include <memory>
#include <vector>

#include "session/game_link.hpp"

namespace qlm::app::testing {

struct FakeConnection {
  net::ConnectTarget target;
  std::deque<net::ConnectionEvent> events;
  std::vector<proto::ClientPacket> sent;
  bool closed = false;
  std::shared_ptr<SharedSession> session;

  void push_packet(proto::ServerPacket packet) {
    events.push_back(net::event::Packet{std::make_unique<proto::ServerPacket>(std::move(packet)), {}});
  }
  void push_closed(std::string text) { events.push_back(net::event::Closed{std::move(text)}); }

  template <class T>
  std::vector<T> sent_of() const {
    std::vector<T> found;
    for (const proto::ClientPacket& packet : sent) {
      if (const T* p = std::get_if<T>(&packet)) found.push_back(*p);
    }
    return found;
  }
};

struct FakeNetwork {
  std::vector<std::shared_ptr<FakeConnection>> connections;  // in the order they were opened

  FakeConnection& last() { return *connections.back(); }

  LinkOpener opener() {
    return [this](const net::ConnectTarget& target, std::shared_ptr<SharedSession> session) {
      auto connection = std::make_shared<FakeConnection>();
      connection->target = target;
      connection->session = std::move(session);
      connections.push_back(connection);
      return GameLink{
          .send = [connection](const proto::ClientPacket& packet) {
            if (!connection->closed) connection->sent.push_back(packet);
          },
          .close = [connection] { connection->closed = true; },
          .next_event = [connection]() -> std::optional<net::ConnectionEvent> {
            if (connection->events.empty()) return std::nullopt;
            net::ConnectionEvent event = std::move(connection->events.front());
            connection->events.pop_front();
            auto* packet = std::get_if<net::event::Packet>(&event);
            if (packet && packet->packet) {
              std::vector<proto::ClientPacket> at_once;
              connection->session->answer(*packet->packet, connection->session->frame_time(), at_once,
                                          packet->replies);
              if (!connection->closed)
                connection->sent.insert(connection->sent.end(), at_once.begin(), at_once.end());
            }
            return event;
          },
      };
    };
  }
};

}  // namespace qlm::app::testing
