// Received bytes as the socket thread sees them: the first byte chooses how the rest is cut into
// messages, the second how much pending work the backlog lets wait for a game that takes its
// events only every other message. Each message goes through the frame delivery of the game
// connection; in the end the game takes everything, and every whole frame must have come out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "net/connection.hpp"

namespace {

// The game's side: takes every event there is and gives back what it cost.
void take_all(qlm::net::Receiver<qlm::net::ConnectionEvent>& events, qlm::net::Backlog& backlog) {
  while (auto event = events.try_recv()) {
    if (const auto* packet = std::get_if<qlm::net::event::Packet>(&*event)) backlog.done(packet->cost);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t piece = std::size_t{data[0]} + 1;
  const qlm::net::WorkCost bound{std::size_t{data[1]} % 16 + 1, (std::size_t{data[1]} / 16 + 1) * 4096};
  auto [sender, receiver] = qlm::net::make_channel<qlm::net::ConnectionEvent>();
  auto backlog = std::make_shared<qlm::net::Backlog>(bound);
  qlm::net::EventSink sink{sender, {}, {}, backlog, {}};
  qlm::proto::ReceiveBuffer buffer;
  const qlm::proto::ByteView stream(data + 2, size - 2);
  bool bad = false;
  int messages = 0;
  for (std::size_t at = 0; at < stream.size() && !bad; at += piece) {
    const auto message = stream.subspan(at, std::min(piece, stream.size() - at));
    bad = qlm::net::decode_ws_message(sink, buffer, message).has_value();
    if (++messages % 2 == 0) take_all(receiver, *backlog);
  }
  for (int round = 0; !bad; ++round) {
    take_all(receiver, *backlog);
    const qlm::net::Delivery delivery = qlm::net::deliver_frames(sink, buffer);
    bad = delivery.bad.has_value();
    if (!delivery.held) break;
    // With the game caught up each round delivers at least one frame.
    if (round > static_cast<int>(size)) std::abort();
  }
  take_all(receiver, *backlog);
  return 0;
}
