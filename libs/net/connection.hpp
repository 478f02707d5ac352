#pragma once
// The game connection to one world server. Its socket thread ("game-socket") connects, reads,
// splits and decodes the server's frames and delivers them as events; over plain TCP a writer
// thread sends the queued frames, over the WebSocket relay the socket thread does both. The main
// thread only queues encoded packets, takes events without waiting, and may close. The
// connection owns its socket thread and the socket thread its writer: destroying a connection
// shuts its socket down and waits for both, which every blocking step allows within moments.

#include <atomic>
#include <chrono>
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

// What a decoded packet keeps waiting for the game: one packet and the memory it holds.
struct WorkCost {
  std::size_t packets = 0;
  std::size_t bytes = 0;

  WorkCost& operator+=(const WorkCost& more) {
    packets += more.packets;
    bytes += more.bytes;
    return *this;
  }
  bool operator==(const WorkCost&) const = default;
};

// A packet's cost: one packet and its decoded size.
WorkCost packet_cost(const proto::ServerPacket& packet);

namespace event {
// The transport is ready: after the TCP connect, or after the WebSocket handshake.
struct Connected {};
// One decoded server frame, behind a pointer so that events stay small, with what it added to
// the connection's backlog: the game gives that back once it is done with the packet.
struct Packet {
  std::unique_ptr<proto::ServerPacket> packet;
  WorkCost cost;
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

// The work the game has not yet done off the connection, counted in packets and in the bytes
// they hold decoded. Past either bound the socket thread decodes nothing more until the game has
// caught up, so that memory stays bounded under any flood (a few large frames as much as many
// small ones) and TCP slows the server down. Many new objects in a few Updates stop it only by
// their bytes: the reader goes on answering while they wait.
class Backlog {
 public:
  explicit Backlog(WorkCost bound) : bound_(bound) {}
  void add(WorkCost work);
  // The game is done with this much of it.
  void done(WorkCost work);
  // Whether `more` on top of what is pending stays within both bounds.
  bool has_room(WorkCost more = {}) const;
  // Waits until there is room or the backlog is closed; false once closed.
  bool wait_for_room();
  // The same for at most `limit`; false without room.
  bool wait_for_room(std::chrono::milliseconds limit);
  // Wakes a waiting reader for good.
  void close();
  WorkCost pending() const;

 private:
  bool room_locked(WorkCost more) const;

  mutable std::mutex mutex_;
  std::condition_variable room_;
  WorkCost pending_;
  WorkCost bound_;
  bool closed_ = false;
};

// Where the socket thread delivers events: the event queue, the answerer with its own way into
// the outgoing queue, and the backlog the events add to (none: unbounded).
struct EventSink {
  Sender<ConnectionEvent> sender;
  PacketAnswerer answer;
  Sender<proto::Bytes> answers;
  std::shared_ptr<Backlog> backlog;
  // The bytes read off the socket so far (none: not counted).
  std::shared_ptr<std::atomic<std::uint64_t>> received;

  void count_received(std::size_t bytes) {
    if (received) received->fetch_add(bytes, std::memory_order_relaxed);
  }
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
  // `work_bound`, decoding waits while more work than that is pending (see `done`).
  static Connection open(const ConnectTarget& target, PacketAnswerer answer = {},
                         std::optional<WorkCost> work_bound = std::nullopt);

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
  // The game is done with this much of the work its events brought (see `Backlog`).
  void done(WorkCost work);
  // The bytes read off the socket so far, however far the game is behind with them.
  std::uint64_t received_bytes() const { return received_ ? received_->load(std::memory_order_relaxed) : 0; }
  // The events in the order the socket thread sent them; take them with try_recv.
  Receiver<ConnectionEvent>& events() { return events_; }

 private:
  Connection(Receiver<ConnectionEvent> events, Sender<proto::Bytes> outgoing,
             std::shared_ptr<SocketSlot> socket, std::shared_ptr<Backlog> backlog,
             std::shared_ptr<std::atomic<std::uint64_t>> received, base::Thread thread);
  void release();

  Receiver<ConnectionEvent> events_;
  Sender<proto::Bytes> outgoing_;
  std::shared_ptr<SocketSlot> socket_;
  std::shared_ptr<Backlog> backlog_;
  std::shared_ptr<std::atomic<std::uint64_t>> received_;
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

// How far past the backlog's bounds the reader reads on, encoded, while it decodes nothing: up
// to one largest frame, so that what a server says just before it hangs up (a Failure) reaches
// the client even behind a flood, and is decoded in its turn.
inline constexpr std::size_t read_ahead_bytes = std::size_t{proto::max_frame_length};

// What delivering the buffered frames came to: the end text on a bad frame, and whether bytes
// are still buffered because the backlog had no room for more.
struct Delivery {
  std::optional<std::string> bad;
  bool held = false;
};

// Delivers every whole frame in the buffer as a Packet event, in order, while the sink's backlog
// (if any) has room. The end text on a bad frame length ("bad frame length {}") or an undecodable
// frame ("message {}: {}"); frames before it are delivered. The sink's answerer, if any, answers
// each packet as it is decoded, and its backlog takes the packets' cost.
Delivery deliver_frames(EventSink& events, proto::ReceiveBuffer& buffer);

// Appends received bytes (one WebSocket message, or one TCP chunk) to the buffer and delivers
// what `deliver_frames` does.
std::optional<std::string> decode_ws_message(EventSink& events, proto::ReceiveBuffer& buffer,
                                             proto::ByteView message);
// The same without an answerer.
std::optional<std::string> decode_ws_message(Sender<ConnectionEvent>& events, proto::ReceiveBuffer& buffer,
                                             proto::ByteView message);

// The WebSocket path of the socket thread; returns the end text. Lives in its own file, the
// only one that sees the WebSocket library.
std::string run_websocket(SocketThreadData& data);

}  // namespace qlm::net
