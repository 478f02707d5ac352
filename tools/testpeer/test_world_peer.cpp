#include "testpeer/test_world_peer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace qlm::testpeer {
namespace {

using Clock = std::chrono::steady_clock;

bool wait_readable(int socket, std::chrono::milliseconds timeout) {
  pollfd p{socket, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(std::max<long long>(timeout.count(), 0))) > 0;
}

class TcpLink final : public PeerLink {
 public:
  explicit TcpLink(int socket) : socket_(socket) {}
  ~TcpLink() override {
    if (socket_ >= 0) ::close(socket_);
  }

  bool send(ByteView chunk) override {
    while (!chunk.empty() && socket_ >= 0) {
      const ssize_t n = ::send(socket_, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      chunk = chunk.subspan(static_cast<size_t>(n));
    }
    return socket_ >= 0;
  }

  std::optional<Bytes> receive(std::chrono::milliseconds timeout) override {
    if (socket_ < 0 || ended_ || !wait_readable(socket_, timeout)) return std::nullopt;
    Bytes bytes(65536);
    const ssize_t n = ::recv(socket_, bytes.data(), bytes.size(), 0);
    if (n <= 0) {
      ended_ = true;
      return std::nullopt;
    }
    bytes.resize(static_cast<size_t>(n));
    return bytes;
  }

  bool ended() override {
    if (!ended_ && socket_ >= 0 && wait_readable(socket_, std::chrono::milliseconds(0))) {
      char probe;
      if (::recv(socket_, &probe, 1, MSG_PEEK) <= 0) ended_ = true;
    }
    return ended_ || socket_ < 0;
  }

  void close() override {
    if (socket_ < 0) return;
    ::shutdown(socket_, SHUT_RDWR);
    ::close(socket_);
    socket_ = -1;
  }

 private:
  int socket_;
  bool ended_ = false;
};

int listen_loopback(std::uint16_t& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return -1;
  // A given port is taken again although the last server's connections still linger.
  int on = 1;
  if (port != 0) ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t size = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    const int error = errno;
    ::close(listener);
    errno = error;
    return -1;
  }
  port = ntohs(address.sin_port);
  return listener;
}

}  // namespace

std::optional<ReceivedFrame> FrameReader::next(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (pending_.size() >= 5) {
      const std::uint32_t length = std::uint32_t{pending_[0]} << 24 | std::uint32_t{pending_[1]} << 16 |
                                   std::uint32_t{pending_[2]} << 8 | pending_[3];
      if (length >= 5 && pending_.size() >= length) {
        ReceivedFrame frame{pending_[4], Bytes(pending_.begin() + 5, pending_.begin() + length)};
        pending_.erase(pending_.begin(), pending_.begin() + length);
        return frame;
      }
    }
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

TestWorldPeer::TestWorldPeer(int listener, std::uint16_t port, Clock::time_point deadline)
    : listener_(listener), port_(port), deadline_(deadline) {}

TestWorldPeer::~TestWorldPeer() { ::close(listener_); }

base::Result<std::unique_ptr<TestWorldPeer>> TestWorldPeer::start(std::chrono::milliseconds lifetime,
                                                                  std::uint16_t port) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::uint16_t asked = port;
  const int listener = listen_loopback(port);
  if (listener < 0)
    return base::Error{"world peer: cannot listen on 127.0.0.1:" + std::to_string(asked) + ": " + std::strerror(errno)};
  return std::unique_ptr<TestWorldPeer>(new TestWorldPeer(listener, port, Clock::now() + lifetime));
}

std::unique_ptr<PeerLink> TestWorldPeer::accept(std::chrono::milliseconds timeout) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  if (!wait_readable(listener_, std::min(timeout, left))) return nullptr;
  const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (socket < 0) return nullptr;
  int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return std::make_unique<TcpLink>(socket);
}

std::uint16_t refused_port() {
  std::uint16_t port = 0;
  const int listener = listen_loopback(port);
  if (listener >= 0) ::close(listener);
  return port;
}

}  // namespace qlm::testpeer
