#pragma once
// The small socket layer of the game connection: TCP connects with a time-out per address,
// duplicated handles for a reader and a writer, sends that never raise SIGPIPE, and the shared
// slot through which another thread can shut a connection down. POSIX here; the Winsock form
// sits behind the same functions.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace qlm::net {

#ifdef _WIN32
using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle invalid_socket = ~SocketHandle{0};
#else
using SocketHandle = int;
inline constexpr SocketHandle invalid_socket = -1;
#endif

// Start-up call, once before any connection: a peer that hangs up must not end the process
// (SIGPIPE ignored on POSIX; Winsock started on Windows).
void init_sockets();

// The operating system's text for the last socket error of this thread.
std::string last_socket_error_text();

class SocketSlot;

// Resolves host and port and connects to each address in the resolver's order, each with the
// time-out, until one answers; sets TCP no-delay. With a slot, a SocketSlot::close meanwhile
// interrupts the attempt, the name look-up included. Errors: the resolver's text, "no
// addresses", "closed", or the last address's.
base::Result<SocketHandle> tcp_connect(std::string_view host, std::uint16_t port,
                                       std::chrono::milliseconds timeout, SocketSlot* slot = nullptr);

base::Result<SocketHandle> duplicate_socket(SocketHandle socket);
// Both directions; a failure is ignored.
void shutdown_socket(SocketHandle socket);
void close_socket(SocketHandle socket);
base::Status set_no_delay(SocketHandle socket);

// One send call of at most 2,147,483,647 bytes (never raising SIGPIPE): the bytes it took.
base::Result<std::size_t> send_some(SocketHandle socket, std::span<const std::uint8_t> bytes);
// Sends every byte; fails on an error or a send that takes nothing.
base::Status send_all(SocketHandle socket, std::span<const std::uint8_t> bytes);
// Waits at most `limit` for bytes, the end of the stream or an error to be there to receive.
bool readable_within(SocketHandle socket, std::chrono::milliseconds limit);
// One blocking receive: the bytes read, 0 at the end of the stream or after a local shutdown.
base::Result<std::size_t> receive_some(SocketHandle socket, std::span<std::uint8_t> buffer);

// A mutex-guarded cell shared by a connection and its socket thread. It holds the connection's
// socket once connected; close() takes it out, shuts it down and closes it, which makes a receive
// blocked on any duplicate of it return. A close that comes while the thread is still connecting
// interrupts the connect and marks the slot closed, so the thread gives up instead of storing.
class SocketSlot {
 public:
  SocketSlot() = default;
  ~SocketSlot();
  SocketSlot(const SocketSlot&) = delete;
  SocketSlot& operator=(const SocketSlot&) = delete;

  // Keeps the handle (closing one held before); false, keeping nothing, once the slot is closed.
  bool store(SocketHandle socket);
  // Idempotent.
  void close();
  bool closed() const;

  // A connect under way on `socket` (still owned by the caller); false when already closed.
  bool watch_connect(SocketHandle socket);
  void unwatch_connect();

 private:
  mutable std::mutex mutex_;
  SocketHandle socket_ = invalid_socket;
  SocketHandle connecting_ = invalid_socket;
  bool closed_ = false;
};

}  // namespace qlm::net
