/*
 * Opens TCP connections with a time limit per address and moves bytes over the resulting blocking
 * sockets, behind helpers that level out Winsock and POSIX. tcp_connect tries the looked-up
 * addresses in turn; each attempt runs non-blocking so that it can be timed and interrupted, then
 * switches the socket back to blocking. A SocketSlot shared with another thread carries the
 * cancellation: its mutex guards the closed flag, the stored socket and the one still connecting.
 * The caller owns the handle that tcp_connect returns until a slot accepts it. On Windows
 * init_sockets has to run first, since Winsock calls fail before WSAStartup.
 */
#include "net/socket.hpp"

#include "net/name_lookup.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>
#include <string>
#include <system_error>

#include <fmt/format.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#endif

namespace qlm::net {
namespace {

using Clock = std::chrono::steady_clock;
// Winsock takes the length as an int, so a longer span has to be cut down before the cast; the
// callers see a short count and go on from there.
constexpr std::size_t max_send_call = INT_MAX;
#ifdef _WIN32
constexpr int timed_out = WSAETIMEDOUT;
#else
constexpr int timed_out = ETIMEDOUT;
#endif

#ifdef _WIN32
int last_error() { return WSAGetLastError(); }
// There are no POSIX signals to break into a Winsock call, so the retry loops below run once on
// Windows.
bool interrupted(int) { return false; }
// Winsock reports a non-blocking connect that has started with this code, where POSIX uses
// EINPROGRESS.
bool connect_in_progress(int code) { return code == WSAEWOULDBLOCK; }
int poll_sockets(pollfd* fds, unsigned long count, int timeout_ms) { return WSAPoll(fds, count, timeout_ms); }

base::Status set_blocking(SocketHandle socket, bool blocking) {
  u_long non_blocking = blocking ? 0 : 1;
  if (ioctlsocket(socket, FIONBIO, &non_blocking) != 0) return base::Error{last_socket_error_text()};
  return {};
}

SocketHandle open_stream_socket(int family) {
  return WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}
#else
int last_error() { return errno; }
bool interrupted(int code) { return code == EINTR; }
bool connect_in_progress(int code) { return code == EINPROGRESS; }
int poll_sockets(pollfd* fds, nfds_t count, int timeout_ms) { return ::poll(fds, count, timeout_ms); }

base::Status set_blocking(SocketHandle socket, bool blocking) {
  const int flags = ::fcntl(socket, F_GETFL);
  if (flags < 0) return base::Error{last_socket_error_text()};
  // Only O_NONBLOCK changes; the other status flags are written back as they were read.
  const int wanted = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  if (::fcntl(socket, F_SETFL, wanted) < 0) return base::Error{last_socket_error_text()};
  return {};
}

// Setting close-on-exec in the same call leaves no gap in which another thread's fork and exec
// could inherit the descriptor.
SocketHandle open_stream_socket(int family) { return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0); }
#endif

std::string error_text(int code) { return std::system_category().message(code); }

// A connect is waited for in slices this long, looking at the slot in between: Winsock does not
// wake a poll on a connecting socket that another thread shuts down, as POSIX systems do.
constexpr std::chrono::milliseconds connect_slice{50};

// Waits for a non-blocking connect to finish; 0 on success, else the error code. A close of the
// slot meanwhile ends the wait within a slice (the caller then tells "closed").
int finish_connect(SocketHandle socket, Clock::time_point deadline, const SocketSlot* slot) {
  for (;;) {
    if (slot && slot->closed()) return timed_out;
    // Rounding up keeps the last fraction of a millisecond: 0.4 ms left becomes 1, where
    // truncation would give 0 and report the time-out early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return timed_out;
    pollfd watched{};
    watched.fd = socket;
    watched.events = POLLOUT;
    // With 120 ms left and no answer, the polls last about 50, 50 and 20 ms.
    const int ready = poll_sockets(&watched, 1, static_cast<int>(std::min(left, connect_slice).count()));
    if (ready < 0) {
      const int code = last_error();
      // The time left is worked out again from the fixed deadline, so repeated signals do not
      // lengthen the wait.
      if (interrupted(code)) continue;
      return code;
    }
    if (ready == 0) continue;  // the loop notices the deadline and the close
    // Being ready only means that the connect has ended, not that it succeeded. SO_ERROR holds its
    // outcome, 0 when the connection stands.
    int code = 0;
    socklen_t size = sizeof code;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size) != 0)
      return last_error();
    return code;
  }
}

// One address: a connected, blocking socket or the error code. `connected` tells an error after
// the connection was made (setting it up failed), which the next address would not mend.
base::Result<SocketHandle> connect_address(const ResolvedAddress& address, std::chrono::milliseconds timeout,
                                           SocketSlot* slot, bool& connected) {
  const SocketHandle socket = open_stream_socket(address.family);
  if (socket == invalid_socket) return base::Error{last_socket_error_text()};
  // Registering before the connect starts lets a close from another thread reach this socket. On
  // refusal the slot has kept nothing, so the handle is closed here.
  if (slot && !slot->watch_connect(socket)) {
    close_socket(socket);
    return base::Error{"closed"};
  }
  int code = 0;
  if (auto nb = set_blocking(socket, false); !nb) {
    if (slot) slot->unwatch_connect();
    close_socket(socket);
    return nb.take_error();
  }
  if (::connect(socket, reinterpret_cast<const sockaddr*>(address.bytes.data()),
                static_cast<socklen_t>(address.size)) != 0) {
    // Saved at once, because later calls on this thread, such as the look at the slot, may change
    // the error value.
    code = last_error();
    // A close before the connect began found nothing to shut down: look once more before waiting.
    const bool waitable = connect_in_progress(code) && !(slot && slot->closed());
    // The deadline is set here, so every address gets the whole time-out and a connect to several
    // silent addresses can take several times as long.
    if (waitable) code = finish_connect(socket, Clock::now() + timeout, slot);
  }
  // The order matters. A close before this line has set the flag that is read next; a close after
  // it no longer touches the handle. Unwatching must also come before close_socket, since the
  // system may give the same handle number to another socket, which the slot would then shut down.
  if (slot) slot->unwatch_connect();
  const bool cancelled = slot && slot->closed();
  if (code == 0 && !cancelled) {
    // Set before the remaining setup, so that a failure there makes tcp_connect stop instead of
    // trying the next address.
    connected = true;
    if (auto blocking = set_blocking(socket, true); !blocking) {
      close_socket(socket);
      return blocking.take_error();
    }
    if (auto no_delay = set_no_delay(socket); !no_delay) {
      close_socket(socket);
      return no_delay.take_error();
    }
    return socket;
  }
  close_socket(socket);
  return base::Error{cancelled ? std::string("closed") : error_text(code)};
}

}  // namespace

#ifdef _WIN32
void init_sockets() {
  // The static initialiser runs once even if several threads call this, so repeated calls do not
  // start Winsock again.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

base::Result<SocketHandle> duplicate_socket(SocketHandle socket) {
  // Winsock duplicates through a description of the socket: it is made out for this same process,
  // and opening a socket from it yields a second handle to the one connection.
  WSAPROTOCOL_INFOW info;
  if (WSADuplicateSocketW(socket, GetCurrentProcessId(), &info) != 0) return base::Error{last_socket_error_text()};
  const SocketHandle copy = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                                       WSA_FLAG_NO_HANDLE_INHERIT);
  if (copy == invalid_socket) return base::Error{last_socket_error_text()};
  return copy;
}

// A shutdown alone ends no receive or send already waiting on the socket, there under this handle
// or a duplicate of it: those are cancelled (they share the one socket object).
void shutdown_socket(SocketHandle socket) {
  ::shutdown(socket, SD_BOTH);
  ::CancelIoEx(reinterpret_cast<HANDLE>(socket), nullptr);
}
void close_socket(SocketHandle socket) { ::closesocket(socket); }
#else
void init_sockets() { std::signal(SIGPIPE, SIG_IGN); }

base::Result<SocketHandle> duplicate_socket(SocketHandle socket) {
  // Takes the lowest free descriptor. Close-on-exec must be asked for again, because a duplicate
  // does not take that flag over from the original.
  const int copy = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return base::Error{last_socket_error_text()};
  return copy;
}

void shutdown_socket(SocketHandle socket) { ::shutdown(socket, SHUT_RDWR); }
void close_socket(SocketHandle socket) { ::close(socket); }
#endif

std::string last_socket_error_text() { return error_text(last_error()); }

base::Status set_no_delay(SocketHandle socket) {
  // Turns off the delay that gathers small writes into larger packets, so short messages leave at
  // once.
  int on = 1;
  if (::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on) != 0)
    return base::Error{last_socket_error_text()};
  return {};
}

base::Result<SocketHandle> tcp_connect(std::string_view host, std::uint16_t port,
                                       std::chrono::milliseconds timeout, SocketSlot* slot) {
  auto addresses = look_up_name(std::string(host), port, slot);
  if (!addresses) return addresses.take_error();
  // This text survives only when the look-up gives an empty list; otherwise each attempt
  // overwrites it, and the last one's error is returned.
  base::Result<SocketHandle> outcome = base::Error{"no addresses"};
  for (const ResolvedAddress& address : *addresses) {
    bool connected = false;
    outcome = connect_address(address, timeout, slot, connected);
    // Goes on to the next address only after a plain connect failure. Success, a failure in
    // setting up a made connection, and a closed slot each end the loop.
    if (outcome || connected || (slot && slot->closed())) break;
  }
  return outcome;
}

base::Result<std::size_t> send_some(SocketHandle socket, std::span<const std::uint8_t> bytes) {
  const std::size_t size = std::min(bytes.size(), max_send_call);
  for (;;) {
#ifdef _WIN32
    const int sent = ::send(socket, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(size), 0);
#else
    const ssize_t sent = ::send(socket, bytes.data(), size, MSG_NOSIGNAL);
#endif
    if (sent >= 0) return static_cast<std::size_t>(sent);
    if (!interrupted(last_error())) return base::Error{last_socket_error_text()};
  }
}

base::Status send_all(SocketHandle socket, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    auto sent = send_some(socket, bytes);
    if (!sent) return sent.take_error();
    // Without this check a send that takes nothing would leave the span unchanged and the loop
    // would never end.
    if (*sent == 0) return base::Error{"the send took no bytes"};
    // A send may take only part: of 10 bytes with 4 taken, the last 6 go into the next round.
    bytes = bytes.subspan(*sent);
  }
  return {};
}

bool readable_within(SocketHandle socket, std::chrono::milliseconds limit) {
  pollfd watched{};
  watched.fd = socket;
  watched.events = POLLIN;
  // A failed poll counts as readable: the receive that follows reports the error.
  return poll_sockets(&watched, 1, static_cast<int>(limit.count())) != 0;
}

base::Result<std::size_t> receive_some(SocketHandle socket, std::span<std::uint8_t> buffer) {
  const std::size_t size = std::min(buffer.size(), max_send_call);
  for (;;) {
#ifdef _WIN32
    const int got = ::recv(socket, reinterpret_cast<char*>(buffer.data()), static_cast<int>(size), 0);
    // After a local shutdown Winsock fails the receive with this code where POSIX returns 0;
    // mapping it gives callers one sign for the end of the stream.
    if (got < 0 && WSAGetLastError() == WSAESHUTDOWN) return std::size_t{0};
#else
    const ssize_t got = ::recv(socket, buffer.data(), size, 0);
#endif
    if (got >= 0) return static_cast<std::size_t>(got);
    if (!interrupted(last_error())) return base::Error{last_socket_error_text()};
  }
}

// Closes the stored handle without a shutdown, so duplicates of it keep the connection open. A
// socket still connecting is left to connect_address, which owns it.
SocketSlot::~SocketSlot() {
  if (socket_ != invalid_socket) close_socket(socket_);
}

// On false the caller still owns the handle and has to close it. The flag is tested under the same
// lock that close() takes, so no socket can slip in after the slot has closed.
bool SocketSlot::store(SocketHandle socket) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  if (socket_ != invalid_socket) close_socket(socket_);
  socket_ = socket;
  return true;
}

void SocketSlot::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  if (connecting_ != invalid_socket) shutdown_socket(connecting_);  // its owner closes it
  if (socket_ == invalid_socket) return;
  // The shutdown acts on the connection itself and so reaches every duplicate; closing this handle
  // alone would leave a receive on another one waiting.
  shutdown_socket(socket_);
  close_socket(socket_);
  socket_ = invalid_socket;
}

bool SocketSlot::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

// Test and registration share one lock: a close either came earlier and is reported as false, or
// comes later and finds the handle to shut down.
bool SocketSlot::watch_connect(SocketHandle socket) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  connecting_ = socket;
  return true;
}

void SocketSlot::unwatch_connect() {
  std::lock_guard lock(mutex_);
  connecting_ = invalid_socket;
}

}  // namespace qlm::net
