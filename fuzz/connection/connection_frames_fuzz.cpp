// Received bytes as the socket thread sees them: the first byte chooses how the rest is cut into
// messages, each of which goes through the frame delivery of the game connection.
#include <cstddef>
#include <cstdint>

#include "net/connection.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = std::size_t{data[0]} + 1;
  auto [sender, receiver] = qlm::net::make_channel<qlm::net::ConnectionEvent>();
  qlm::proto::ReceiveBuffer buffer;
  const qlm::proto::ByteView stream(data + 1, size - 1);
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    const auto message = stream.subspan(at, std::min(piece, stream.size() - at));
    if (qlm::net::decode_ws_message(sender, buffer, message)) break;
  }
  while (receiver.try_recv()) {
  }
  return 0;
}
