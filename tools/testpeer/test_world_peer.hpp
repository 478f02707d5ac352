#pragma once
// A world server's listening socket for tests and the local run: 127.0.0.1 on a port of the
// system's choosing, or on a given one (which a restarted server can take again at once).
// Everything runs on the calling thread and every call is bounded by its time-out; after the
// lifetime no connection is accepted any more.

#include <chrono>
#include <cstdint>
#include <memory>

#include "base/result.hpp"
#include "net/socket.hpp"
#include "testpeer/peer_link.hpp"

namespace qlm::testpeer {

class TestWorldPeer {
 public:
  static base::Result<std::unique_ptr<TestWorldPeer>> start(std::chrono::milliseconds lifetime = std::chrono::seconds(60),
                                                            std::uint16_t port = 0);
  ~TestWorldPeer();
  TestWorldPeer(const TestWorldPeer&) = delete;
  TestWorldPeer& operator=(const TestWorldPeer&) = delete;

  std::uint16_t port() const { return port_; }
  // The next client connection (no-delay set), or null after the time-out.
  std::unique_ptr<PeerLink> accept(std::chrono::milliseconds timeout);

 private:
  TestWorldPeer(net::SocketHandle listener, std::uint16_t port, std::chrono::steady_clock::time_point deadline);
  net::SocketHandle listener_;
  std::uint16_t port_;
  std::chrono::steady_clock::time_point deadline_;
};

// A port on 127.0.0.1 where nothing listens (bound once, then released).
std::uint16_t refused_port();

}  // namespace qlm::testpeer
