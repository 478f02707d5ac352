#pragma once
// Test support: packets of every kind filled with random field values, and the consistency
// check that the fuzz target and the fixed-seed random test run over arbitrary bytes.

#include <optional>
#include <random>
#include <string>

#include "proto/client_packet.hpp"
#include "proto/server_packet.hpp"

namespace qlm::proto::testing {

constexpr size_t server_kind_count = std::variant_size_v<ServerPacket>;
constexpr size_t client_kind_count = std::variant_size_v<ClientPacket>;

// A packet of the kind with this index in the variant, with values that survive a round trip
// (valid UTF-8, finite floats, stat values in the form their type asks for, lists that fit).
ServerPacket random_server_packet(std::mt19937_64& rng, size_t kind_index);
ClientPacket random_client_packet(std::mt19937_64& rng, size_t kind_index);

// Splits `stream` into frames (whole and in chunks cut where `rng` says), decodes every frame in
// both directions and checks that re-encoding what was decoded is stable. Returns what went
// wrong, or nothing.
std::optional<std::string> check_stream(ByteView stream, std::mt19937_64& rng);

}  // namespace qlm::proto::testing
