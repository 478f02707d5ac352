/*
 * Composes a relay address from its parts and splits an absolute URI back into them. relay_url
 * inserts the host as given, so a caller holding a host from outside must pass it through
 * is_host_syntax first. parse_relay_uri consumes the text from the left, scheme, then authority,
 * then target, and returns an Error at the first fault. The RelayUri methods only derive strings
 * from the parsed parts.
 */
#include "net/relay_address.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "net/ip_address.hpp"

namespace qlm::net {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The size test comes first because front() and back() need a non-empty view. The v6 test limits
// brackets to IPv6.
bool is_ipv6_literal(std::string_view bracketed) {
  if (bracketed.size() < 3 || bracketed.front() != '[' || bracketed.back() != ']') return false;
  const std::optional<IpAddress> address = parse_ip_address(bracketed);
  return address && address->v6;
}

bool is_name_char(char c) { return is_alpha(c) || is_digit(c) || c == '-' || c == '.'; }

}  // namespace

// Refusing "/", "?", "#", "@" and control characters keeps a host from changing the path, query or
// request it is placed in. The colon is allowed so that a bare "::1" passes.
bool is_host_syntax(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') return is_ipv6_literal(host);
  for (char c : host) {
    if (!is_name_char(c) && c != ':') return false;
  }
  return true;
}

std::string relay_url(std::string_view relay_base, std::string_view host, std::uint16_t port) {
  while (!relay_base.empty() && relay_base.back() == '/') relay_base.remove_suffix(1);
  return fmt::format("{}/{}:{}", relay_base, host, port);
}

std::string RelayUri::bare_host() const {
  if (!host) return {};
  // Cuts the first and last character, relying on the parser having stored a closing bracket:
  // "[::1]" has 5 characters, and substr(1, 3) gives "::1".
  if (host->size() >= 2 && host->front() == '[') return host->substr(1, host->size() - 2);
  return *host;
}

std::string RelayUri::authority() const {
  if (!host) return {};
  return port ? fmt::format("{}:{}", *host, *port) : *host;
}

base::Result<RelayUri> parse_relay_uri(std::string_view url) {
  RelayUri uri;
  const size_t colon = url.find(':');
  // An empty url has no colon, so the first test ends the condition before url[0] is read.
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0]))
    return base::Error{"relative URL without a base"};
  for (char c : url.substr(0, colon)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.')
      return base::Error{"relative URL without a base"};
    uri.scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  std::string_view rest = url.substr(colon + 1);
  // The fragment goes first, so a "#" also ends an authority that has no path.
  const size_t fragment = rest.find('#');
  if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t end = std::min(rest.find_first_of("/?"), rest.size());
    std::string_view authority = rest.substr(0, end);
    rest.remove_prefix(end);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    std::optional<std::string_view> port_text;
    // Brackets are handled apart because the colons inside them would be taken for the port
    // separator.
    if (authority.starts_with('[')) {
      const size_t close = authority.find(']');
      if (close == std::string_view::npos || !is_ipv6_literal(authority.substr(0, close + 1)))
        return base::Error{"invalid IPv6 address"};
      host = authority.substr(0, close + 1);
      std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after.front() != ':') return base::Error{"invalid IPv6 address"};
        port_text = after.substr(1);
      }
    } else if (const size_t port_colon = authority.rfind(':'); port_colon != std::string_view::npos) {
      // The last colon splits host and port, so an unbracketed "::1" leaves the host ":" and fails
      // the character check below.
      host = authority.substr(0, port_colon);
      port_text = authority.substr(port_colon + 1);
    }
    if (host.empty()) return base::Error{"empty host"};
    if (!host.starts_with('[')) {
      for (char c : host) {
        if (!is_name_char(c) && c != '_' && c != '~' && c != '%') return base::Error{"invalid domain character"};
      }
    }
    uri.host = std::string(host);
    // A colon with nothing after it counts as no port, so the scheme's default applies.
    if (port_text && !port_text->empty()) {
      unsigned value = 0;
      const auto [ptr, error] = std::from_chars(port_text->data(), port_text->data() + port_text->size(), value);
      // "8o" stops at the "o" before the end, "99999" parses but exceeds the range, and a longer
      // number sets the error.
      if (error != std::errc() || ptr != port_text->data() + port_text->size() || value > 65535)
        return base::Error{"invalid port number"};
      uri.port = static_cast<std::uint16_t>(value);
    }
  }
  uri.target = rest.starts_with('/') ? std::string(rest) : "/" + std::string(rest);
  return uri;
}

}  // namespace qlm::net
