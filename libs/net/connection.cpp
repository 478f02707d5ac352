#include "net/connection.hpp"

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

Connection::Connection(Receiver<ConnectionEvent> events, Sender<proto::Bytes> outgoing,
                       std::shared_ptr<SocketSlot> socket, base::Thread thread)
    : events_(std::move(events)),
      outgoing_(std::move(outgoing)),
      socket_(std::move(socket)),
      thread_(std::move(thread)) {}

Connection Connection::open(const ConnectTarget& target, PacketAnswerer answer) {
  auto [event_sender, event_receiver] = make_channel<ConnectionEvent>();
  auto [outgoing_sender, outgoing_receiver] = make_channel<proto::Bytes>();
  auto slot = std::make_shared<SocketSlot>();
  // The WebSocket path has no writer, and ends with a Close once every sender is gone.
  Sender<proto::Bytes> writer_stop = target.relay ? Sender<proto::Bytes>() : outgoing_sender;
  Sender<proto::Bytes> answers = answer ? outgoing_sender : Sender<proto::Bytes>();
  SocketThreadData data{EventSink{std::move(event_sender), std::move(answer), std::move(answers)},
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
                    std::move(thread));
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    release();
    events_ = std::move(other.events_);
    outgoing_ = std::move(other.outgoing_);
    socket_ = std::move(other.socket_);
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
  EventSink sink{events, {}, {}};
  return decode_ws_message(sink, buffer, message);
}

std::optional<std::string> decode_ws_message(EventSink& events, proto::ReceiveBuffer& buffer,
                                             proto::ByteView message) {
  buffer.append(message);
  std::vector<proto::ClientPacket> at_once;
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
    event::Packet decoded{std::make_unique<proto::ServerPacket>(std::move(*packet)), {}};
    if (events.answer) {
      events.answer(*decoded.packet, at_once, decoded.replies);
      for (const proto::ClientPacket& reply : at_once)
        events.answers.send(proto::encode_client_packet(reply));
      at_once.clear();
    }
    batch.emplace_back(std::move(decoded));
  }
  events.sender.send_all(batch);  // one hand-over per chunk; a gone receiver just drops them
  return end;
}

}  // namespace qlm::net
