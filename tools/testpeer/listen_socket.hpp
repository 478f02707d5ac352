#pragma once
// The test peers' side of TCP on 127.0.0.1, over POSIX sockets or Winsock: listening on a port
// of the system's choosing or a given one, accepting, and waiting for bytes with a time-out.
// Sending, receiving and closing are the client's own socket calls (net/socket.hpp).

#include <chrono>
#include <cstdint>

#include "base/result.hpp"
#include "net/socket.hpp"

namespace qlm::testpeer {

struct LoopbackListener {
  net::SocketHandle socket = net::invalid_socket;
  std::uint16_t port = 0;
};

// A listening socket on 127.0.0.1; port 0 lets the system choose. A given port is taken again
// although the last server's connections still linger. Error: "cannot listen on
// 127.0.0.1:PORT: <the system's text>".
base::Result<LoopbackListener> listen_loopback(int backlog, std::uint16_t port = 0);

// The next connection of the listener, not inherited by child processes; invalid_socket on failure.
net::SocketHandle accept_connection(net::SocketHandle listener);

// True when the socket has bytes (or the end of the stream) to read within the time-out.
bool wait_readable(net::SocketHandle socket, std::chrono::milliseconds timeout);

// True when the peer has ended the stream: a look at what waits, taking nothing.
bool peer_hung_up(net::SocketHandle socket);

// Time-outs of blocking receives and sends on the socket.
void set_socket_timeouts(net::SocketHandle socket, std::chrono::milliseconds receive, std::chrono::milliseconds send);

}  // namespace qlm::testpeer
