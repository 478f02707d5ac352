#pragma once
// The one reader of numeric hosts: whether a host text is an IP address, and which.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qlm::net {

struct IpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};  // network order; an IPv4 address fills the first four

  bool is_loopback() const;  // 127.0.0.0/8 or ::1
};

// A dotted IPv4 address, or an IPv6 address with or without its URL brackets; none for a host
// name or anything else.
std::optional<IpAddress> parse_ip_address(std::string_view host);

}  // namespace qlm::net
