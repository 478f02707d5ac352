#pragma once
// A WebSocket relay for tests, in the clear or over TLS, on 127.0.0.1 and a port of the system's
// choosing. Each connection is handed to the test after the handshake, with the request target
// it asked for, and is then driven message by message. The peer stops by itself after its
// lifetime, and in its destructor; links must not outlive it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "testpeer/peer_link.hpp"
#include "testpeer/test_http_server.hpp"

namespace qlm::testpeer {

class RelayLink : public PeerLink {
 public:
  // The request target of the handshake ("/ws/host:port").
  virtual const std::string& target() const = 0;
  virtual bool send_text(const std::string& text) = 0;
  virtual bool send_ping() = 0;
};

struct TestRelayOptions {
  std::optional<TestTlsFiles> tls;             // none: "ws"
  std::chrono::milliseconds lifetime{60'000};
  // Relay every connection to the TCP server that its target "/ws/{host}:{port}" names, as the
  // account service's relay does, instead of handing it to the test.
  bool forward = false;
  // Answers the plain HTTP requests (those that ask for no WebSocket) on the same port, as a
  // relay in front of an account service does; none: such a connection is closed.
  TestHttpHandler plain_http = {};
};

class TestRelayPeer {
 public:
  static base::Result<std::unique_ptr<TestRelayPeer>> start(TestRelayOptions options = {});
  ~TestRelayPeer();
  TestRelayPeer(const TestRelayPeer&) = delete;
  TestRelayPeer& operator=(const TestRelayPeer&) = delete;

  std::uint16_t port() const;
  // "ws://127.0.0.1:<port>/ws" or "wss://127.0.0.1:<port>/ws".
  std::string base_url() const;
  // The next connection whose handshake succeeded, or null after the time-out (always null
  // when forwarding).
  std::unique_ptr<RelayLink> accept(std::chrono::milliseconds timeout);
  // The request targets of every handshake so far, in order.
  std::vector<std::string> targets() const;
  // Closes every connection and joins the peer's thread. Idempotent.
  void stop();

  struct State;

 private:
  explicit TestRelayPeer(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace qlm::testpeer
