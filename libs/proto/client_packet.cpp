/*
 * Turns client packets into bytes and back by visiting the variant, so the id, name and field
 * order come from the kind itself and no function here branches on a particular kind.
 */
#include "proto/client_packet.hpp"

#include <fmt/format.h>

#include "proto/field_io.hpp"

namespace qlm::proto {

uint8_t packet_id(const ClientPacket& packet) {
  return std::visit([](const auto& kind) { return kind.wire_id; }, packet);
}

std::string_view packet_name(const ClientPacket& packet) {
  return std::visit([](const auto& kind) { return kind.kind_name; }, packet);
}

void write_payload(const ClientPacket& packet, Bytes& out) {
  std::visit([&](const auto& kind) { detail::write_fields(kind, out); }, packet);
}

Bytes encode_client_packet(const ClientPacket& packet) {
  return detail::encode_packet(packet, packet_id(packet));
}

base::Result<ClientPacket> decode_client_packet(uint8_t id, ByteView payload) {
  // The id indexes the table directly; an id without a client kind finds null and fails before the
  // payload is read.
  const auto reader = detail::reader_table<ClientPacket>[id];
  if (reader == nullptr) return base::Error{fmt::format("unknown client packet id {}", id)};
  auto packet = reader(payload);
  if (!packet) return base::Error{packet.error().text()};
  return std::move(*packet);
}

}  // namespace qlm::proto
