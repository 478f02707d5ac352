#include "net/connection.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace qlm::net {
namespace {

constexpr std::chrono::milliseconds connect_timeout{10'000};
constexpr std::size_t receive_chunk = 65'536;
// While the game is behind, how often the reader looks whether it has caught up.
constexpr std::chrono::milliseconds room_look{10};

// Plain TCP: connect, hand the writer its duplicate, read until the end. Returns the end text.
std::string run_tcp(SocketThreadData& data) {
  auto connected = tcp_connect(data.host, data.port, connect_timeout, data.slot.get());
  if (!connected) return connect_failed_text(data.host, data.port, connected.error().text);
  const SocketHandle socket = *connected;

  auto reader = duplicate_socket(socket);
  auto writer = duplicate_socket(socket);
  if (!reader || !writer) {
    if (reader) close_socket(*reader);
    if (writer) close_socket(*writer);
    close_socket(socket);
    return "socket clone failed";
  }
  if (!data.slot->store(socket)) {  // closed while connecting: give up at once
    close_socket(*reader);
    close_socket(*writer);
    close_socket(socket);
    return std::string(clean_end_text);
  }

  data.events.send(event::Connected{});
  base::Thread writer_thread = base::Thread::start_or_abort(
      "game-writer",
      [outgoing = std::move(data.outgoing), handle = *writer]() mutable {
        tcp_writer_thread(std::move(outgoing), handle);
      },
      "spawn writer thread");

  // The scratch buffer lives on the heap: 64 KiB is too much for a small thread stack.
  std::vector<std::uint8_t> scratch(receive_chunk);
  proto::ReceiveBuffer buffer;
  Backlog* const backlog = data.events.backlog.get();
  std::optional<std::string> stream_end;  // the socket's end, once read: frames before it still go out
  std::string end;
  for (;;) {
    Delivery delivery = deliver_frames(data.events, buffer);
    if (delivery.bad) {
      end = std::move(*delivery.bad);
      break;
    }
    if (delivery.held) {
      if (data.slot->closed()) {  // the game let go: nothing more is taken
        end = clean_end_text;
        break;
      }
      // Behind the game: read ahead, encoded, while that stays small; look for room meanwhile.
      if (stream_end || buffer.unread().size() >= read_ahead_bytes) {
        backlog->wait_for_room(room_look);
        continue;
      }
      if (!readable_within(*reader, room_look)) continue;
    } else if (stream_end) {
      end = std::move(*stream_end);
      break;
    }
    auto got = receive_some(*reader, scratch);
    if (!got || *got == 0) {
      stream_end = got ? std::string(server_closed_text) : got.error().text;
      continue;
    }
    data.events.count_received(*got);
    buffer.append(proto::ByteView(scratch.data(), *got));
  }
  // The writer may wait for a frame or sit in a send to a peer that reads no more: the empty
  // frame ends the first, the shutdown the second.
  shutdown_socket(*reader);
  data.writer_stop.send({});
  data.writer_stop.reset();
  writer_thread.join();
  close_socket(*reader);
  return end;
}

}  // namespace

std::string connect_failed_text(std::string_view host, std::uint16_t port, std::string_view error) {
  return fmt::format("can't connect to {}:{}: {}", host, port, error);
}

void Backlog::add(WorkCost work) {
  std::lock_guard lock(mutex_);
  pending_ += work;
}

void Backlog::done(WorkCost work) {
  {
    std::lock_guard lock(mutex_);
    pending_.packets -= std::min(work.packets, pending_.packets);
    pending_.bytes -= std::min(work.bytes, pending_.bytes);
    if (!room_locked({})) return;
  }
  room_.notify_all();
}

bool Backlog::room_locked(WorkCost more) const {
  return pending_.packets + more.packets <= bound_.packets && pending_.bytes + more.bytes <= bound_.bytes;
}

bool Backlog::has_room(WorkCost more) const {
  std::lock_guard lock(mutex_);
  return room_locked(more);
}

bool Backlog::wait_for_room() {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [&] { return closed_ || room_locked({}); });
  return !closed_;
}

bool Backlog::wait_for_room(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  room_.wait_for(lock, limit, [&] { return closed_ || room_locked({}); });
  return !closed_ && room_locked({});
}

void Backlog::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  room_.notify_all();
}

WorkCost Backlog::pending() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

WorkCost packet_cost(const proto::ServerPacket& packet) { return {1, proto::decoded_size(packet)}; }

Connection::Connection(Receiver<ConnectionEvent> events, Sender<proto::Bytes> outgoing,
                       std::shared_ptr<SocketSlot> socket, std::shared_ptr<Backlog> backlog,
                       std::shared_ptr<std::atomic<std::uint64_t>> received, base::Thread thread)
    : events_(std::move(events)),
      outgoing_(std::move(outgoing)),
      socket_(std::move(socket)),
      backlog_(std::move(backlog)),
      received_(std::move(received)),
      thread_(std::move(thread)) {}

Connection Connection::open(const ConnectTarget& target, PacketAnswerer answer,
                            std::optional<WorkCost> work_bound) {
  auto [event_sender, event_receiver] = make_channel<ConnectionEvent>();
  auto [outgoing_sender, outgoing_receiver] = make_channel<proto::Bytes>();
  auto slot = std::make_shared<SocketSlot>();
  auto backlog = work_bound ? std::make_shared<Backlog>(*work_bound) : nullptr;
  // The WebSocket path has no writer, and ends with a Close once every sender is gone: the
  // answerer's way in does not count as one.
  Sender<proto::Bytes> writer_stop = target.relay ? Sender<proto::Bytes>() : outgoing_sender;
  Sender<proto::Bytes> answers =
      answer ? Sender<proto::Bytes>::uncounted(outgoing_sender) : Sender<proto::Bytes>();
  auto received = std::make_shared<std::atomic<std::uint64_t>>(0);
  SocketThreadData data{
      EventSink{std::move(event_sender), std::move(answer), std::move(answers), backlog, received},
      std::move(outgoing_receiver),
      target.host,
      target.relay,
      target.port,
      slot,
      std::move(writer_stop)};
  base::Thread thread = base::Thread::start_or_abort(
      "game-socket", [data = std::move(data)]() mutable { socket_thread(std::move(data)); },
      "spawn socket thread");
  return Connection(std::move(event_receiver), std::move(outgoing_sender), std::move(slot),
                    std::move(backlog), std::move(received), std::move(thread));
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    release();
    events_ = std::move(other.events_);
    outgoing_ = std::move(other.outgoing_);
    socket_ = std::move(other.socket_);
    backlog_ = std::move(other.backlog_);
    received_ = std::move(other.received_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

Connection::~Connection() { release(); }

void Connection::release() {
  close();
  events_.reset();
  outgoing_.reset();
  thread_.join();
  socket_.reset();
}

void Connection::send(const proto::ClientPacket& packet) { send_frame(proto::encode_client_packet(packet)); }

void Connection::send_frame(proto::Bytes frame) {
  if (!frame.empty()) outgoing_.send(std::move(frame));  // an empty frame would stop the writer
}

void Connection::close() {
  if (socket_) socket_->close();
  if (backlog_) backlog_->close();  // a reader waiting for room ends too
}

void Connection::done(WorkCost work) {
  if (backlog_) backlog_->done(work);
}

void socket_thread(SocketThreadData data) {
  std::string end = data.relay ? run_websocket(data) : run_tcp(data);
  data.outgoing.reset();  // still ours unless the TCP writer took it
  data.writer_stop.reset();
  data.events.answers.reset();
  data.events.send(event::Closed{std::move(end)});
}

void tcp_writer_thread(Receiver<proto::Bytes> outgoing, SocketHandle socket) {
  while (auto frame = outgoing.recv()) {
    if (frame->empty() || !send_all(socket, *frame)) break;
  }
  outgoing.reset();
  close_socket(socket);
}

std::optional<std::string> decode_ws_message(Sender<ConnectionEvent>& events, proto::ReceiveBuffer& buffer,
                                             proto::ByteView message) {
  EventSink sink{events, {}, {}, {}, {}};
  return decode_ws_message(sink, buffer, message);
}

std::optional<std::string> decode_ws_message(EventSink& events, proto::ReceiveBuffer& buffer,
                                             proto::ByteView message) {
  buffer.append(message);
  return deliver_frames(events, buffer).bad;
}

Delivery deliver_frames(EventSink& events, proto::ReceiveBuffer& buffer) {
  const AnswerQueue queue_answer = [&](const proto::ClientPacket& reply) {
    events.answers.send(proto::encode_client_packet(reply));
  };
  WorkCost work;
  std::vector<ConnectionEvent> batch;
  Delivery delivery;
  for (;;) {
    // One frame past a bound at most: the room is looked at before each.
    if (events.backlog && !events.backlog->has_room(work)) {
      delivery.held = !buffer.unread().empty();
      break;
    }
    proto::SplitResult split = proto::split_frame(buffer);
    if (std::holds_alternative<proto::NoFrame>(split)) break;
    if (const auto* bad = std::get_if<proto::BadFrameLength>(&split)) {
      delivery.bad = fmt::format("bad frame length {}", bad->length);
      break;
    }
    const auto& frame = std::get<proto::Frame>(split);
    auto packet = proto::decode_server_packet(frame.id, frame.payload);
    if (!packet) {
      delivery.bad = fmt::format("message {}: {}", frame.id, packet.error().text());
      break;
    }
    event::Packet decoded{std::make_unique<proto::ServerPacket>(std::move(*packet)), {}};
    if (events.answer) events.answer(*decoded.packet, queue_answer);
    decoded.cost = packet_cost(*decoded.packet);
    work += decoded.cost;
    batch.emplace_back(std::move(decoded));
  }
  if (events.backlog) events.backlog->add(work);  // before the game can take any of it
  events.sender.send_all(batch);                  // one hand-over per read; a gone receiver just drops them
  return delivery;
}

}  // namespace qlm::net
