#pragma once
// The game connection to one world server. Its socket thread ("game-socket") connects, reads,
// splits and decodes the server's frames and delivers them as events; over plain TCP a writer
// thread sends the queued frames, over the WebSocket relay the socket thread does both. The main
// thread only queues encoded packets, takes events without waiting, and may close. The
// connection owns its socket thread and the socket thread its writer: destroying a connection
// shuts its socket down and waits for both, which every blocking step allows within moments.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/thread.hpp"
#include "net/channel.hpp"
#include "net/socket.hpp"
#include "proto/client_packet.hpp"
#include "proto/frame.hpp"
#include "proto/server_packet.hpp"

namespace qlm::net {

struct ConnectTarget {
  std::string host;                  // the world server, as the server list gives it
  std::optional<std::string> relay;  // WebSocket relay base ("wss://.../ws"); none: plain TCP
  std::uint16_t port = 0;

  bool operator==(const ConnectTarget&) const = default;
};

namespace event {
// The transport is ready: after the TCP connect, or after the WebSocket handshake.
struct Connected {};
// One decoded server frame, behind a pointer so that events stay small.
struct Packet {
  std::unique_ptr<proto::ServerPacket> packet;
};
// The connection has ended; always the last event.
struct Closed {
  std::string text;
};
}  // namespace event

using ConnectionEvent = std::variant<event::Connected, event::Packet, event::Closed>;

// Queues one encoded answer for sending there and then.
using AnswerQueue = std::function<void(const proto::ClientPacket&)>;
// Runs on the socket thread for each decoded packet, in order, before its event is queued, so
// that the answers a server waits for never wait for the game's frame; it queues them itself,
// so that it can order them with whatever else it guards.
using PacketAnswerer = std::function<void(const proto::ServerPacket& packet, const AnswerQueue& send)>;

// The work the game has not yet taken off the connection: one unit per packet event and one per
// new object of an Update. Past the bound the socket thread reads nothing more until the game
// has caught up, so that memory stays bounded under any flood and TCP slows the server down.
class Backlog {
 public:
  explicit Backlog(std::size_t bound) : bound_(bound) {}
  void add(std::size_t work);
  // The game has done this much of it.
  void done(std::size_t work);
  bool has_room() const;
  // Waits until there is room or the backlog is closed; false once closed.
  bool wait_for_room();
  // Wakes a waiting reader for good.
  void close();

 private:
  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::size_t pending_ = 0;
  std::size_t bound_;
  bool closed_ = false;
};

// A packet's share of the backlog.
std::size_t packet_work(const proto::ServerPacket& packet);

// Where the socket thread delivers events: the event queue, the answerer with its own way into
// the outgoing queue, and the backlog the events add to (none: unbounded).
struct EventSink {
  Sender<ConnectionEvent> sender;
  PacketAnswerer answer;
  Sender<proto::Bytes> answers;
  std::shared_ptr<Backlog> backlog;

  bool send(ConnectionEvent event) { return sender.send(std::move(event)); }
};

// End texts that callers tell apart.
inline constexpr std::string_view server_closed_text = "the server closed the connection";
inline constexpr std::string_view clean_end_text = "closed";
std::string connect_failed_text(std::string_view host, std::uint16_t port, std::string_view error);

class Connection {
 public:
  // Starts the socket thread and returns at once; packets sent before the transport is up wait
  // in the outgoing queue. `answer`, when given, answers packets on the socket thread; with a
  // `work_bound`, reading waits while more work than that is pending (see `done`).
  static Connection open(const ConnectTarget& target, PacketAnswerer answer = {},
                         std::optional<std::size_t> work_bound = std::nullopt);

  Connection(Connection&& other) noexcept = default;
  // Ends the connection held before, as the destructor does.
  Connection& operator=(Connection&& other) noexcept;
  // Closes, lets go of both queues and joins the socket thread.
  ~Connection();

  // Encodes on the calling thread and queues the frame; after the end it is dropped silently.
  void send(const proto::ClientPacket& packet);
  // Queues one complete encoded frame; an empty one is dropped.
  void send_frame(proto::Bytes frame);
  // Shuts the socket down and closes it, also while still connecting; a second call is harmless.
  void close();
  // The game has done this much of the work its events brought (see `Backlog`).
  void done(std::size_t work);
  // The events in the order the socket thread sent them; take them with try_recv.
  Receiver<ConnectionEvent>& events() { return events_; }

 private:
  Connection(Receiver<ConnectionEvent> events, Sender<proto::Bytes> outgoing,
             std::shared_ptr<SocketSlot> socket, std::shared_ptr<Backlog> backlog, base::Thread thread);
  void release();

  Receiver<ConnectionEvent> events_;
  Sender<proto::Bytes> outgoing_;
  std::shared_ptr<SocketSlot> socket_;
  std::shared_ptr<Backlog> backlog_;
  base::Thread thread_;
};

// What the socket thread owns.
struct SocketThreadData {
  EventSink events;
  Receiver<proto::Bytes> outgoing;
  std::string host;
  std::optional<std::string> relay;
  std::uint16_t port = 0;
  std::shared_ptr<SocketSlot> slot;
  // Over TCP, a second way into the outgoing queue: the socket thread queues an empty frame on it
  // to stop the writer once reading has ended.
  Sender<proto::Bytes> writer_stop;
};

// The body of the socket thread: connects over TCP or the relay, runs until the end, and sends
// Closed with the end text last.
void socket_thread(SocketThreadData data);

// The TCP writer: sends each queued frame whole until the queue disconnects, an empty frame
// arrives or a send fails, then lets go of the queue (later sends are dropped) and closes its
// handle.
void tcp_writer_thread(Receiver<proto::Bytes> outgoing, SocketHandle socket);

// Appends received bytes (one WebSocket message, or one TCP chunk) to the buffer and delivers
// every whole frame in it as a Packet event, in order. The end text on a bad frame length
// ("bad frame length {}") or an undecodable frame ("message {}: {}"); frames before it are
// delivered. The sink's answerer, if any, answers each packet as it is decoded, and its backlog,
// if any, takes the packets' work.
std::optional<std::string> decode_ws_message(EventSink& events, proto::ReceiveBuffer& buffer,
                                             proto::ByteView message);
// The same without an answerer.
std::optional<std::string> decode_ws_message(Sender<ConnectionEvent>& events, proto::ReceiveBuffer& buffer,
                                             proto::ByteView message);

// The WebSocket path of the socket thread; returns the end text. Lives in its own file, the
// only one that sees the WebSocket library.
std::string run_websocket(SocketThreadData& data);

}  // namespace qlm::net
