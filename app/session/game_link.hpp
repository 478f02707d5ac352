#pragma once
// The session's hold on one game connection, as a small table of operations, so that tests can
// put a scripted connection in place of a real socket.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "net/connection.hpp"
#include "proto/client_packet.hpp"
#include "session/answer_clock.hpp"
#include "session/shared_session.hpp"

namespace qlm::app {

struct GameLink {
  std::function<void(const proto::ClientPacket&)> send;          // queued; dropped after the end
  std::function<void()> close;                                   // harmless when repeated
  std::function<std::optional<net::ConnectionEvent>()> next_event;  // never waits
  std::function<void(net::WorkCost work)> done;  // the game is done with this much of its events' work
  std::function<uint64_t()> received;            // the bytes received so far; none: not known
};

// Opens a connection to a world server; the session calls it for every new connection, with the
// protocol state that answers the connection's packets as they arrive.
using LinkOpener = std::function<GameLink(const net::ConnectTarget&, std::shared_ptr<SharedSession>)>;

// The real opener: a `net::Connection` over TCP or the WebSocket relay, answering on its socket
// thread at the times of `clock`.
LinkOpener network_link_opener(std::shared_ptr<AnswerClock> clock);

}  // namespace qlm::app
