/*
 * Wraps the system's socket calls so that callers see one behaviour on Windows and POSIX. A
 * listener comes from listen_loopback, its connections from accept_connection, and wait_readable
 * and peer_hung_up then look at a socket without taking bytes from it. The caller owns each handle
 * returned and has to close it.
 */
#include "testpeer/listen_socket.hpp"

#include <algorithm>
#include <climits>
#include <string>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#endif

namespace qlm::testpeer {
namespace {

#ifdef _WIN32
// The no-inherit flag is given at creation, so there is no moment at which a child process could
// inherit the socket.
net::SocketHandle open_listener() {
  return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}
int poll_socket(pollfd& watched, int timeout_ms) { return WSAPoll(&watched, 1, timeout_ms); }
#else
net::SocketHandle open_listener() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
int poll_socket(pollfd& watched, int timeout_ms) { return ::poll(&watched, 1, timeout_ms); }
#endif

}  // namespace

base::Result<LoopbackListener> listen_loopback(int backlog, std::uint16_t port) {
  const auto failed = [port] {
    return base::Error{"cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + net::last_socket_error_text()};
  };
  net::init_sockets();
  const net::SocketHandle listener = open_listener();
  if (listener == net::invalid_socket) return failed();
#ifndef _WIN32
  // Windows lets a given port be taken again anyway, and there this option would even let two
  // listeners share it.
  int on = 1;
  if (port != 0) ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#endif
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t size = sizeof address;
  // getsockname comes after bind because it overwrites address with the port really bound, which
  // is how a request for port 0 learns its number.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, backlog) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    // The error text is built before closing, as closing may replace the last socket error.
    auto error = failed();
    net::close_socket(listener);
    return error;
  }
  return LoopbackListener{listener, ntohs(address.sin_port)};
}

net::SocketHandle accept_connection(net::SocketHandle listener) {
#ifdef _WIN32
  const net::SocketHandle socket = ::accept(listener, nullptr, nullptr);
  // Winsock's accept takes no flags, so inheritance is switched off in a second call.
  if (socket != net::invalid_socket) SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  return socket;
#else
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
#endif
}

bool wait_readable(net::SocketHandle socket, std::chrono::milliseconds timeout) {
  pollfd watched{};
  watched.fd = socket;
  watched.events = POLLIN;
  // A negative time-out would make poll wait without end, so it becomes 0, and one beyond INT_MAX
  // is capped there. Both a time-out (0) and a failure (-1) give false.
  return poll_socket(watched, static_cast<int>(std::clamp<long long>(timeout.count(), 0, INT_MAX))) > 0;
}

// On a blocking socket this waits when nothing has arrived, so ask wait_readable first. Unread
// bytes hide an end of stream behind them; a receive error counts as hung up.
bool peer_hung_up(net::SocketHandle socket) {
  char probe;
  return ::recv(socket, &probe, 1, MSG_PEEK) <= 0;
}

void set_socket_timeouts(net::SocketHandle socket, std::chrono::milliseconds receive, std::chrono::milliseconds send) {
#ifdef _WIN32
  const DWORD receive_ms = static_cast<DWORD>(receive.count());
  const DWORD send_ms = static_cast<DWORD>(send.count());
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receive_ms), sizeof receive_ms);
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&send_ms), sizeof send_ms);
#else
  const auto to_timeval = [](std::chrono::milliseconds limit) {
    // The microsecond part must stay below a million, hence the split: 2500 ms becomes 2 s and
    // 500000 us.
    return timeval{static_cast<time_t>(limit.count() / 1000), static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
  };
  const timeval receive_limit = to_timeval(receive);
  const timeval send_limit = to_timeval(send);
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &receive_limit, sizeof receive_limit);
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
#endif
}

}  // namespace qlm::testpeer
