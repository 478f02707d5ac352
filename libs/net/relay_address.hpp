#pragma once
// The WebSocket relay address of a game connection: "{relay base}/{host}:{port}", parsed as an
// absolute URI into what the connect and the handshake need. World hosts come from the server
// list or a Reconnect packet, so they are checked before they go into the address.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace qlm::net {

// Letters, digits, "-", "." and ":" only, or a bracketed IPv6 address; never empty.
bool is_host_syntax(std::string_view host);

// The relay base without its trailing "/", then "/", host, ":" and the port in decimal.
std::string relay_url(std::string_view relay_base, std::string_view host, std::uint16_t port);

struct RelayUri {
  std::string scheme;                // lower case
  std::optional<std::string> host;   // as written (IPv6 with its brackets); none without authority
  std::optional<std::uint16_t> port; // the explicit port
  std::string target;                // path (at least "/") and query, for the request line

  bool secure() const { return scheme == "wss"; }
  // The explicit port, else 443 for "wss" and 80 otherwise.
  std::uint16_t effective_port() const { return port.value_or(secure() ? 443 : 80); }
  // Host without IPv6 brackets, for the resolver and certificate checks.
  std::string bare_host() const;
  // Host with the explicit port, for the Host header.
  std::string authority() const;
};

// Parses an absolute URI; the error text describes the fault ("relative URL without a base",
// "empty host", "invalid port number", ...).
base::Result<RelayUri> parse_relay_uri(std::string_view url);

}  // namespace qlm::net
