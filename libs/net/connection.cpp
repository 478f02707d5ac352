#include "net/connection.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace qlm::net {
namespace {

constexpr std::chrono::milliseconds connect_timeout{10'000};
constexpr std::size_t receive_chunk = 65'536;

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
  std::string end;
  for (;;) {
    if (data.events.backlog && !data.events.backlog->wait_for_room()) {
      end = clean_end_text;
      break;
    }
    auto got = receive_some(*reader, scratch);
    if (!got) {
      end = got.error().text;
      break;
    }
    if (*got == 0) {
      end = server_closed_text;
      break;
    }
    if (auto bad = decode_ws_message(data.events, buffer, proto::ByteView(scratch.data(), *got))) {
      end = std::move(*bad);
      break;
    }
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

void Backlog::add(std::size_t work) {
  std::lock_guard lock(mutex_);
  pending_ += work;
}

void Backlog::done(std::size_t work) {
  {
    std::lock_guard lock(mutex_);
    pending_ -= std::min(work, pending_);
    if (pending_ > bound_) return;
  }
  room_.notify_all();
}

bool Backlog::has_room() const {
  std::lock_guard lock(mutex_);
  return pending_ <= bound_;
}

bool Backlog::wait_for_room() {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [&] { return closed_ || pending_ <= bound_; });
  return !closed_;
}

void Backlog::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  room_.notify_all();
}

std::size_t packet_work(const proto::ServerPacket& packet) {
  const auto* update = std::get_if<proto::server::Update>(&packet);
  return 1 + (update ? update->new_objects.size() : 0);
}

Connection::Connection(Receiver<ConnectionEvent> events, Sender<proto::Bytes> outgoing,
                       std::shared_ptr<SocketSlot> socket, std::shared_ptr<Backlog> backlog,
                       base::Thread thread)
    : events_(std::move(events)),
      outgoing_(std::move(outgoing)),
      socket_(std::move(socket)),
      backlog_(std::move(backlog)),
      thread_(std::move(thread)) {}

Connection Connection::open(const ConnectTarget& target, PacketAnswerer answer,
                            std::optional<std::size_t> work_bound) {
  auto [event_sender, event_receiver] = make_channel<ConnectionEvent>();
  auto [outgoing_sender, outgoing_receiver] = make_channel<proto::Bytes>();
  auto slot = std::make_shared<SocketSlot>();
  auto backlog = work_bound ? std::make_shared<Backlog>(*work_bound) : nullptr;
  // The WebSocket path has no writer, and ends with a Close once every sender is gone: the
  // answerer's way in does not count as one.
  Sender<proto::Bytes> writer_stop = target.relay ? Sender<proto::Bytes>() : outgoing_sender;
  Sender<proto::Bytes> answers =
      answer ? Sender<proto::Bytes>::uncounted(outgoing_sender) : Sender<proto::Bytes>();
  SocketThreadData data{EventSink{std::move(event_sender), std::move(answer), std::move(answers), backlog},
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
                    std::move(backlog), std::move(thread));
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    release();
    events_ = std::move(other.events_);
    outgoing_ = std::move(other.outgoing_);
    socket_ = std::move(other.socket_);
    backlog_ = std::move(other.backlog_);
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

void Connection::done(std::size_t work) {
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
  EventSink sink{events, {}, {}, {}};
  return decode_ws_message(sink, buffer, message);
}

std::optional<std::string> decode_ws_message(EventSink& events, proto::ReceiveBuffer& buffer,
                                             proto::ByteView message) {
  buffer.append(message);
  const AnswerQueue queue_answer = [&](const proto::ClientPacket& reply) {
    events.answers.send(proto::encode_client_packet(reply));
  };
  std::size_t work = 0;
  std::vector<ConnectionEvent> batch;
  std::optional<std::string> end;
  for (;;) {
    proto::SplitResult split = proto::split_frame(buffer);
    if (std::holds_alternative<proto::NoFrame>(split)) break;
    if (const auto* bad = std::get_if<proto::BadFrameLength>(&split)) {
      end = fmt::format("bad frame length {}", bad->length);
      break;
    }
    const auto& frame = std::get<proto::Frame>(split);
    auto packet = proto::decode_server_packet(frame.id, frame.payload);
    if (!packet) {
      end = fmt::format("message {}: {}", frame.id, packet.error().text());
      break;
    }
    event::Packet decoded{std::make_unique<proto::ServerPacket>(std::move(*packet))};
    if (events.answer) events.answer(*decoded.packet, queue_answer);
    work += packet_work(*decoded.packet);
    batch.emplace_back(std::move(decoded));
  }
  if (events.backlog) events.backlog->add(work);  // before the game can take any of it
  events.sender.send_all(batch);  // one hand-over per chunk; a gone receiver just drops them
  return end;
}

}  // namespace qlm::net
