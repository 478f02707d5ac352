/*
 * Decodes, encodes, names and measures server packets by joining the variant to the field walkers.
 * Decoding picks a reader from a table by id; the other functions visit the kind held.
 */
#include "proto/server_packet.hpp"

#include "proto/field_io.hpp"

namespace qlm::proto {
namespace {

// Unknown has no fixed wire id, so the id it arrived with is returned.
template <class Kind>
uint8_t id_of(const Kind& kind) {
  if constexpr (detail::HasWireId<Kind>)
    return Kind::wire_id;
  else
    return kind.id;
}

}  // namespace

uint8_t packet_id(const ServerPacket& packet) {
  return std::visit([](const auto& kind) { return id_of(kind); }, packet);
}

std::string_view packet_name(const ServerPacket& packet) {
  return std::visit(
      []<class Kind>(const Kind&) -> std::string_view {
        if constexpr (detail::HasWireId<Kind>)
          return Kind::kind_name;
        else
          return "Unknown";
      },
      packet);
}

WireResult<ServerPacket> decode_server_packet(uint8_t id, ByteView payload) {
  // The table has 256 entries, so any uint8_t id is a valid index.
  if (const auto reader = detail::reader_table<ServerPacket>[id]) return reader(payload);
  return ServerPacket(server::Unknown{id, Bytes(payload.begin(), payload.end())});
}

size_t decoded_size(const ServerPacket& packet) {
  // Adds the same 16 bytes that HeapSizer counts for each allocation.
  constexpr size_t kOwnAllocation = sizeof(ServerPacket) + 16;
  return kOwnAllocation + std::visit([](const auto& kind) { return detail::heap_size(kind); }, packet);
}

Bytes encode_server_packet(const ServerPacket& packet) {
  return detail::encode_packet(packet, packet_id(packet));
}

}  // namespace qlm::proto
