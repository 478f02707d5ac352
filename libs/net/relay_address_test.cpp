/*
 * Checks the relay address functions and the IP address parser with tables of inputs and expected
 * results. Each loop streams its input into the assertion, so a failure names the row. Where a
 * result must exist before it is read, an ASSERT stops the test instead of letting the next line
 * dereference nothing.
 */
#include "net/relay_address.hpp"
#include "net/ip_address.hpp"

#include <gtest/gtest.h>

namespace qlm::net {
namespace {

TEST(RelayAddress, TrailingSlashesOfTheBaseAreRemoved) {
  EXPECT_EQ(relay_url("wss://example.test/ws", "world.test", 2050), "wss://example.test/ws/world.test:2050");
  EXPECT_EQ(relay_url("wss://example.test/ws///", "world.test", 2050), "wss://example.test/ws/world.test:2050");
}

TEST(RelayAddress, HostSyntax) {
  // The refused rows hold characters that would end the host part of an address or start a new
  // header line. "a%2fb" is refused here, although parse_relay_uri lets "%" through in a relay's
  // own host.
  const std::vector<std::pair<std::string, bool>> cases{
      {"world.example.test", true}, {"10.0.0.7", true},  {"my-world-1", true}, {"::1", true},
      {"[::1]", true},              {"[fe80::1]", true}, {"", false},          {"[::1", false},
      {"[nonsense]", false},        {"a/b", false},      {"a b", false},       {"a?b", false},
      {"a#b", false},               {"a@b", false},      {"a%2fb", false},     {"wörld", false},
      {"host\r\nX: y", false},
  };
  for (const auto& [host, valid] : cases) EXPECT_EQ(is_host_syntax(host), valid) << host;
}

TEST(RelayAddress, PortsFromTheAuthorityOrTheScheme) {
  struct Case {
    std::string url;
    std::string host;
    std::uint16_t port;
    std::string target;
  };
  // The game host's ":2050" lies in the path and must not be taken for the relay's port, so the
  // first two rows expect the defaults 443 and 80. The upper-case "WSS" row has an explicit port,
  // which wins over the scheme.
  const std::vector<Case> cases{
      {"wss://relay.test/ws/w:2050", "relay.test", 443, "/ws/w:2050"},
      {"ws://relay.test/ws/w:2050", "relay.test", 80, "/ws/w:2050"},
      {"WSS://relay.test:8443/ws/w:1", "relay.test", 8443, "/ws/w:1"},
      {"ws://user:secret@relay.test:81/ws/w:1", "relay.test", 81, "/ws/w:1"},
      {"ws://[::1]:9000/ws/[::1]:1", "[::1]", 9000, "/ws/[::1]:1"},
      {"ws://relay.test/ws/w:1?x=1#frag", "relay.test", 80, "/ws/w:1?x=1"},
  };
  for (const auto& c : cases) {
    auto uri = parse_relay_uri(c.url);
    // The error text is only evaluated when the assertion fails, so error() is not called on a
    // good result.
    ASSERT_TRUE(uri.ok()) << c.url << ": " << uri.error().text;
    // Compares an optional with a string, so a missing host fails here too.
    EXPECT_EQ(uri->host, c.host) << c.url;
    EXPECT_EQ(uri->effective_port(), c.port) << c.url;
    EXPECT_EQ(uri->target, c.target) << c.url;
  }
  auto v6 = parse_relay_uri("ws://[::1]:9000/ws");
  ASSERT_TRUE(v6.ok());
  EXPECT_EQ(v6->bare_host(), "::1");
  EXPECT_EQ(v6->authority(), "[::1]:9000");
}

TEST(RelayAddress, Faults) {
  // The exact texts are compared, so rewording an error in the parser means changing this table.
  // "relay.test/ws" fails for want of any colon, while "/ws/w:1" has one but does not start with a
  // letter.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/ws/w:1", "relative URL without a base"},
      {"relay.test/ws", "relative URL without a base"},
      {"ws://:80/ws/w:1", "empty host"},
      {"ws:///ws/w:1", "empty host"},
      {"ws://relay.test:99999/ws/w:1", "invalid port number"},
      {"ws://relay.test:8o/ws/w:1", "invalid port number"},
      {"ws://[::zz]/ws/w:1", "invalid IPv6 address"},
      {"ws://re lay/ws/w:1", "invalid domain character"},
  };
  for (const auto& [url, text] : cases) {
    auto uri = parse_relay_uri(url);
    ASSERT_FALSE(uri.ok()) << url;
    EXPECT_EQ(uri.error().text, text) << url;
  }
  // One slash after the scheme is a valid URI without an authority: parsing succeeds, and it is
  // left to the caller to notice the missing host.
  auto no_authority = parse_relay_uri("ws:/ws/w:1");
  ASSERT_TRUE(no_authority.ok());
  EXPECT_FALSE(no_authority->host.has_value());
}

}  // namespace
}  // namespace qlm::net

// Pins the rules that the host checks build on: brackets are accepted around IPv6 only, "1.2.3" is
// not an address, and the name "localhost" is not resolved to a loopback address.
TEST(IpAddress, NumericHostsAndLoopback) {
  struct Case {
    const char* host;
    bool ip, v6, loopback;
  } cases[] = {
      {"127.0.0.1", true, false, true},   {"127.9.8.7", true, false, true}, {"10.0.0.1", true, false, false},
      {"::1", true, true, true},          {"[::1]", true, true, true},      {"[0:0::1]", true, true, true},
      {"[2001:db8::1]", true, true, false}, {"example.org", false, false, false}, {"localhost", false, false, false},
      {"[127.0.0.1]", false, false, false}, {"1.2.3", false, false, false}, {"[::1", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    const auto address = qlm::net::parse_ip_address(c.host);
    ASSERT_EQ(address.has_value(), c.ip) << c.host;
    // For rows that are not addresses, the v6 and loopback columns are only fillers.
    if (!address) continue;
    EXPECT_EQ(address->v6, c.v6) << c.host;
    EXPECT_EQ(address->is_loopback(), c.loopback) << c.host;
  }
}
