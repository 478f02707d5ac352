#pragma once
// A scripted stand-in for the game connection: tests push the packets a server would send and
// read back what the session sent on each connection it opened. Like the real reader, it answers
// each packet the moment it arrives (when the test pushes it), at the time of a reader clock the
// test sets, and keeps the work the game has not yet done as the reader's backlog does.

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
  std::shared_ptr<const int32_t> reader_now;
  net::WorkCost pending_work;
  uint64_t received = 0;  // the bytes the socket would have read

  // The packet arrives: answered at once, then queued for the game.
  void push_packet(proto::ServerPacket packet) {
    session->answer(packet, *reader_now, [this](const proto::ClientPacket& reply) {
      if (!closed) sent.push_back(reply);
    });
    const net::WorkCost cost = net::packet_cost(packet);
    pending_work += cost;
    events.push_back(net::event::Packet{std::make_unique<proto::ServerPacket>(std::move(packet)), cost});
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
  std::shared_ptr<int32_t> reader_now = std::make_shared<int32_t>(0);

  FakeConnection& last() { return *connections.back(); }
  // The time the reader answers the next packets at.
  void set_reader_time(int32_t now) { *reader_now = now; }

  LinkOpener opener() {
    return [this](const net::ConnectTarget& target, std::shared_ptr<SharedSession> session) {
      auto connection = std::make_shared<FakeConnection>();
      connection->target = target;
      connection->session = std::move(session);
      connection->reader_now = reader_now;
      connections.push_back(connection);
      return GameLink{
          .send =
              [connection](const proto::ClientPacket& packet) {
                if (!connection->closed) connection->sent.push_back(packet);
              },
          .close =
              [connection] {
                connection->closed = true;
                connection->session->retire();
              },
          .next_event = [connection]() -> std::optional<net::ConnectionEvent> {
            if (connection->events.empty()) return std::nullopt;
            net::ConnectionEvent event = std::move(connection->events.front());
            connection->events.pop_front();
            return event;
          },
          .done =
              [connection](net::WorkCost work) {
                net::WorkCost& pending = connection->pending_work;
                pending.packets -= std::min(work.packets, pending.packets);
                pending.bytes -= std::min(work.bytes, pending.bytes);
              },
          .received = [connection] { return connection->received; },
      };
    };
  }
};

}  // namespace qlm::app::testing
