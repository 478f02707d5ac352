/*
 * Puts plain TCP connections behind the PeerLink interface and cuts the byte stream they deliver
 * into length-prefixed frames. The listening socket yields one TcpLink per accepted client, and
 * that link then owns its socket. FrameReader pulls chunks from a link and keeps the bytes of an
 * unfinished frame for its next call. Accepting and receiving first wait for the socket to become
 * readable, which is how their time-outs are kept without a thread.
 */
#include "testpeer/test_world_peer.hpp"

#include "testpeer/listen_socket.hpp"

#include <algorithm>

namespace qlm::testpeer {
namespace {

using Clock = std::chrono::steady_clock;

class TcpLink final : public PeerLink {
 public:
  explicit TcpLink(net::SocketHandle socket) : socket_(socket) {}
  ~TcpLink() override {
    if (socket_ != net::invalid_socket) net::close_socket(socket_);
  }

  bool send(ByteView chunk) override {
    // One call may take only part of the chunk, so the rest is offered again until nothing is
    // left.
    while (!chunk.empty() && socket_ != net::invalid_socket) {
      const auto n = net::send_some(socket_, chunk);
      if (!n || *n == 0) return false;
      chunk = chunk.subspan(*n);
    }
    return socket_ != net::invalid_socket;
  }

  std::optional<Bytes> receive(std::chrono::milliseconds timeout) override {
    // An empty result means a time-out or the end of the connection; ended() tells the two apart.
    if (socket_ == net::invalid_socket || ended_ || !wait_readable(socket_, timeout)) return std::nullopt;
    Bytes bytes(65536);
    const auto n = net::receive_some(socket_, bytes);
    if (!n || *n == 0) {
      ended_ = true;
      return std::nullopt;
    }
    bytes.resize(*n);
    return bytes;
  }

  bool ended() override {
    // The zero wait only polls, so asking never waits for data.
    if (!ended_ && socket_ != net::invalid_socket && wait_readable(socket_, std::chrono::milliseconds(0)) &&
        peer_hung_up(socket_))
      ended_ = true;
    return ended_ || socket_ == net::invalid_socket;
  }

  void close() override {
    if (socket_ == net::invalid_socket) return;
    net::shutdown_socket(socket_);
    net::close_socket(socket_);
    // Forgetting the handle keeps the destructor or a second close() from closing it again.
    socket_ = net::invalid_socket;
  }

 private:
  net::SocketHandle socket_;
  bool ended_ = false;
};

}  // namespace

std::optional<ReceivedFrame> FrameReader::next(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (pending_.size() >= 5) {
      // The big-endian length counts its own four bytes and the id: 00 00 00 07 announces an id
      // and two payload bytes.
      const std::uint32_t length = std::uint32_t{pending_[0]} << 24 | std::uint32_t{pending_[1]} << 16 |
                                   std::uint32_t{pending_[2]} << 8 | pending_[3];
      if (length >= 5 && pending_.size() >= length) {
        ReceivedFrame frame{pending_[4], Bytes(pending_.begin() + 5, pending_.begin() + length)};
        pending_.erase(pending_.begin(), pending_.begin() + length);
        return frame;
      }
    }
    // Checked after the buffer, so a frame already complete is returned even with a time-out of
    // zero.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    auto bytes = link_.receive(left);
    if (!bytes) {
      if (link_.ended()) return std::nullopt;
      continue;
    }
    pending_.insert(pending_.end(), bytes->begin(), bytes->end());
  }
}

TestWorldPeer::TestWorldPeer(net::SocketHandle listener, std::uint16_t port, Clock::time_point deadline)
    : listener_(listener), port_(port), deadline_(deadline) {}

TestWorldPeer::~TestWorldPeer() { net::close_socket(listener_); }

base::Result<std::unique_ptr<TestWorldPeer>> TestWorldPeer::start(std::chrono::milliseconds lifetime,
                                                                  std::uint16_t port) {
  auto listener = listen_loopback(16, port);
  if (!listener) return base::Error{"world peer: " + listener.error().text};
  return std::unique_ptr<TestWorldPeer>(new TestWorldPeer(listener->socket, listener->port, Clock::now() + lifetime));
}

std::unique_ptr<PeerLink> TestWorldPeer::accept(std::chrono::milliseconds timeout) {
  // The shorter limit wins: with 2 s of lifetime left, a 5 s time-out waits 2 s.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  if (!wait_readable(listener_, std::min(timeout, left))) return nullptr;
  const net::SocketHandle socket = accept_connection(listener_);
  if (socket == net::invalid_socket) return nullptr;
  (void)net::set_no_delay(socket);
  return std::make_unique<TcpLink>(socket);
}

std::uint16_t refused_port() {
  const auto listener = listen_loopback(16);
  // 0 tells the caller that no port could be bound.
  if (!listener) return 0;
  net::close_socket(listener->socket);
  return listener->port;
}

}  // namespace qlm::testpeer
