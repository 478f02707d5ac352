// The game connection against loopback peers: a TCP world server, and a WebSocket relay in the
// clear and over TLS with a certificate authority made for the test run.
#include "net/connection.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <numeric>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <spdlog/sinks/ostream_sink.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <sstream>

#include "base/log.hpp"
#include "base/testing/scoped_env.hpp"
#include "base/thread.hpp"
#include "net/http_client.hpp"
#include "net/socket.hpp"

#include "proto/testing/hex.hpp"
#include "testpeer/listen_socket.hpp"
#include "testpeer/temp_folder.hpp"
#include "testpeer/test_certificates.hpp"
#include "testpeer/test_relay_peer.hpp"
#include "testpeer/test_world_peer.hpp"

namespace qlm::net {
namespace {

using namespace std::chrono_literals;
using proto::testing::hex;
using testpeer::FrameReader;
using testpeer::PeerLink;

constexpr auto wait_limit = 5s;

// Certificates for the whole run; QLM_CA must name the authority before the first handshake.
class Certificates : public ::testing::Environment {
 public:
  static inline testpeer::TempFolder* folder = nullptr;
  static inline testpeer::TestCertificates trusted;
  static inline testpeer::TestCertificates untrusted;

  void SetUp() override {
    init_sockets();
    folder = new testpeer::TempFolder();
    auto made = testpeer::make_test_certificates(folder->path(), {"127.0.0.1", "relay.test"}, "trusted");
    auto other = testpeer::make_test_certificates(folder->path(), {"127.0.0.1"}, "untrusted");
    ASSERT_TRUE(made.ok() && other.ok());
    trusted = *made;
    untrusted = *other;
    base::testing::set_env("QLM_CA", trusted.ca_file.string());
  }
  void TearDown() override { delete folder; }
};
const auto* const certificates_environment = ::testing::AddGlobalTestEnvironment(new Certificates);

std::optional<ConnectionEvent> next_event(Connection& connection, std::chrono::milliseconds limit = wait_limit) {
  return connection.events().recv_for(limit);
}

void expect_connected(Connection& connection) {
  auto event = next_event(connection);
  ASSERT_TRUE(event.has_value()) << "no event";
  if (auto* closed = std::get_if<event::Closed>(&*event)) FAIL() << "closed: " << closed->text;
  ASSERT_TRUE(std::holds_alternative<event::Connected>(*event));
}

proto::ServerPacket expect_packet(Connection& connection) {
  auto event = next_event(connection);
  EXPECT_TRUE(event.has_value()) << "no event";
  if (!event) return proto::server::Unknown{};
  if (auto* closed = std::get_if<event::Closed>(&*event)) ADD_FAILURE() << "closed: " << closed->text;
  auto* packet = std::get_if<event::Packet>(&*event);
  EXPECT_TRUE(packet != nullptr);
  return packet ? *packet->packet : proto::server::Unknown{};
}

// The last event: Closed with its text, after which the queue is disconnected.
std::string expect_closed(Connection& connection) {
  auto event = next_event(connection);
  if (!event) {
    ADD_FAILURE() << "no event";
    return {};
  }
  auto* closed = std::get_if<event::Closed>(&*event);
  if (!closed) {
    ADD_FAILURE() << "event " << event->index() << " instead of Closed";
    return {};
  }
  EXPECT_FALSE(next_event(connection, 2s).has_value()) << "an event after Closed";
  EXPECT_TRUE(connection.events().disconnected());
  return closed->text;
}

proto::Bytes joined(const std::vector<proto::ServerPacket>& packets) {
  proto::Bytes bytes;
  for (const auto& packet : packets) {
    const proto::Bytes frame = proto::encode_server_packet(packet);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  return bytes;
}

proto::ServerPacket failure(std::string message) { return proto::server::Failure{7, std::move(message)}; }

enum class Transport { Tcp, WebSocket, SecureWebSocket };

std::string transport_name(const ::testing::TestParamInfo<Transport>& info) {
  switch (info.param) {
    case Transport::Tcp: return "Tcp";
    case Transport::WebSocket: return "WebSocket";
    case Transport::SecureWebSocket: return "SecureWebSocket";
  }
  return "?";
}

// One peer of the chosen transport and a target pointing at it.
class ConnectionTest : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    if (GetParam() == Transport::Tcp) {
      auto peer = testpeer::TestWorldPeer::start(30s);
      ASSERT_TRUE(peer.ok()) << peer.error().text;
      world_ = std::move(*peer);
      target_ = ConnectTarget{"127.0.0.1", std::nullopt, world_->port()};
      return;
    }
    testpeer::TestRelayOptions options;
    options.lifetime = 30s;
    if (GetParam() == Transport::SecureWebSocket) {
      options.tls = testpeer::TestTlsFiles{Certificates::trusted.cert_file, Certificates::trusted.key_file};
    }
    auto peer = testpeer::TestRelayPeer::start(options);
    ASSERT_TRUE(peer.ok()) << peer.error().text;
    relay_ = std::move(*peer);
    target_ = ConnectTarget{"world.test", relay_->base_url(), 2050};
  }

  std::unique_ptr<PeerLink> accept() {
    if (world_) return world_->accept(wait_limit);
    return relay_->accept(wait_limit);
  }

  std::unique_ptr<testpeer::TestWorldPeer> world_;
  std::unique_ptr<testpeer::TestRelayPeer> relay_;
  ConnectTarget target_;
};

INSTANTIATE_TEST_SUITE_P(Transports, ConnectionTest,
                         ::testing::Values(Transport::Tcp, Transport::WebSocket, Transport::SecureWebSocket),
                         transport_name);

TEST_P(ConnectionTest, PacketsQueuedBeforeTheConnectGoOutFirstAndInOrder) {
  std::ostringstream log_lines;  // everything logged at any level while the greeting travels
  base::init_logging({"trace", "never", std::make_shared<spdlog::sinks::ostream_sink_mt>(log_lines)});
  proto::client::Hello hello;
  hello.build_version = "1.2.8";
  hello.game_id = -2;
  hello.guid = "encrypted-guid";
  hello.password = "encrypted-password";
  Connection connection = Connection::open(target_);
  connection.send(hello);
  connection.send(proto::client::Pong{41, 1000});

  auto link = accept();
  ASSERT_TRUE(link);
  expect_connected(connection);
  FrameReader frames(*link);
  auto first = frames.next(wait_limit);
  ASSERT_TRUE(first);
  auto decoded = proto::decode_client_packet(first->id, first->payload);
  ASSERT_TRUE(decoded.ok()) << decoded.error().text;
  EXPECT_EQ(*decoded, proto::ClientPacket(hello));
  auto second = frames.next(wait_limit);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, proto::packet_id(proto::ClientPacket(proto::client::Pong{})));

  connection.send(proto::client::Pong{42, 2000});  // and after the connect, too
  auto third = frames.next(wait_limit);
  ASSERT_TRUE(third);
  auto pong = proto::decode_client_packet(third->id, third->payload);
  ASSERT_TRUE(pong.ok());
  EXPECT_EQ(*pong, proto::ClientPacket(proto::client::Pong{42, 2000}));
  connection.close();
  expect_closed(connection);
  EXPECT_EQ(log_lines.str().find("encrypted-"), std::string::npos) << log_lines.str();
  base::init_logging({"info", "never", nullptr});
}

TEST_P(ConnectionTest, OneChunkOfThreeFramesGivesThreePacketsInOrder) {
  Connection connection = Connection::open(target_);
  auto link = accept();
  ASSERT_TRUE(link);
  expect_connected(connection);
  const std::vector<proto::ServerPacket> sent{failure("one"), proto::server::Ping{5}, failure("three")};
  ASSERT_TRUE(link->send(joined(sent)));
  for (const auto& packet : sent) EXPECT_EQ(expect_packet(connection), packet);
}

// A flood the game has not caught up with: past the bound of pending work the reader decodes no
// more, so the rest waits, and each part of the work the game does lets more in.
TEST_P(ConnectionTest, PastTheBoundOfPendingWorkTheReaderWaitsForTheGame) {
  constexpr int kUpdates = 24;
  proto::server::Update update;
  update.new_objects.resize(500);
  const WorkCost cost = packet_cost(update);
  Connection connection = Connection::open(target_, {}, WorkCost{1000, 4 * cost.bytes});
  auto link = accept();
  ASSERT_TRUE(link);
  expect_connected(connection);
  const proto::Bytes frame = proto::encode_server_packet(update);
  std::thread flood([&] {
    for (int i = 0; i < kUpdates; ++i) link->send(frame);
  });
  const auto take_all = [&](std::chrono::milliseconds quiet) {
    int taken = 0;
    while (next_event(connection, quiet)) ++taken;
    return taken;
  };
  const int first = take_all(1s);  // long enough for the reader to reach the bound on a busy machine
  EXPECT_GE(first, 4);
  EXPECT_LE(first, 5) << "one packet past the bound at most";
  // Rounds end when nothing comes for a while, which a loaded machine can make happen early: the
  // catch-up is bounded by a time far past what it needs, not by a count of rounds.
  const auto give_up = std::chrono::steady_clock::now() + 120s;
  int total = first, last = first;
  while (total < kUpdates && std::chrono::steady_clock::now() < give_up) {
    connection.done({size_t(last), size_t(last) * cost.bytes});  // what was taken is done
    last = take_all(200ms);
    total += last;
  }
  EXPECT_EQ(total, kUpdates);
  flood.join();
}

// Heavy Ticks of int stats, several times their size once decoded, while the game takes nothing:
// what waits for the game stays within the bound of bytes (and one Tick past it), and every Tick
// follows in order as the game catches up.
TEST_P(ConnectionTest, HeavyTicksWaitWithinTheBoundOfBytes) {
  constexpr int kTicks = 40;
  // Small enough that a thread-sanitized build on a busy machine decodes the flood well within the
  // test relay's lifetime (a minute) and its limit on one send (five seconds).
  constexpr WorkCost kBound{4000, size_t{8} << 20};
  proto::server::Tick tick;
  tick.statuses.resize(2'500);
  for (proto::ObjectStatus& status : tick.statuses) status.stats.assign(6, proto::StatEntry{0, int32_t{100}});
  const WorkCost cost = packet_cost(tick);
  ASSERT_GT(size_t(kTicks) * cost.bytes, 4 * kBound.bytes) << "a flood far past the bound";
  Connection connection = Connection::open(target_, {}, kBound);
  auto link = accept();
  ASSERT_TRUE(link);
  expect_connected(connection);
  std::thread flood([&] {
    for (int i = 1; i <= kTicks; ++i) {
      tick.tick_id = i;
      if (!link->send(proto::encode_server_packet(tick))) return;
    }
  });
  std::vector<std::int32_t> ids;
  WorkCost held;
  const auto take_all = [&](std::chrono::milliseconds quiet) {
    WorkCost taken;
    while (auto event = next_event(connection, quiet)) {
      auto* packet = std::get_if<event::Packet>(&*event);
      ASSERT_TRUE(packet) << "event " << event->index();
      ids.push_back(std::get<proto::server::Tick>(*packet->packet).tick_id);
      taken += packet->cost;
    }
    held += taken;
  };
  take_all(1s);
  EXPECT_LE(held.bytes, kBound.bytes + cost.bytes) << ids.size() << " Ticks held";
  EXPECT_LT(ids.size(), size_t(kTicks));
  const auto give_up = std::chrono::steady_clock::now() + 120s;  // as above: time, not rounds
  while (ids.size() < size_t(kTicks) && std::chrono::steady_clock::now() < give_up) {
    connection.done(held);
    held = {};
    take_all(300ms);
    EXPECT_LE(held.bytes, kBound.bytes + cost.bytes);
  }
  std::vector<std::int32_t> expected(kTicks);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(ids, expected);
  flood.join();
}

TEST_P(ConnectionTest, AFrameInFiveChunksGivesOnePacket) {
  Connection connection = Connection::open(target_);
  auto link = accept();
  ASSERT_TRUE(link);
  expect_connected(connection);
  const proto::ServerPacket packet = failure("a message that travels in five pieces");
  const proto::Bytes frame = proto::encode_server_packet(packet);
  const size_t piece = frame.size() / 5;
  for (size_t i = 0; i < 5; ++i) {
    const size_t end = i == 4 ? frame.size() : (i + 1) * piece;
    ASSERT_TRUE(link->send(proto::ByteView(frame).subspan(i * piece, end - i * piece)));
    std::this_thread::sleep_for(20ms);  // each piece arrives on its own
  }
  EXPECT_EQ(expect_packet(connection), packet);
  EXPECT_FALSE(next_event(connection, 100ms).has_value());
}

TEST_P(ConnectionTest, TheServersCloseEndsWithItsTextLast) {
  Connection connection = Connection::open(target_);
  auto link = accept();
  ASSERT_TRUE(link);
  expect_connected(connection);
  ASSERT_TRUE(link->send(joined({proto::server::Ping{1}})));
  EXPECT_EQ(expect_packet(connection), proto::ServerPacket(proto::server::Ping{1}));
  link->close();
  EXPECT_EQ(expect_closed(connection), server_closed_text);
}

TEST_P(ConnectionTest, ABadFrameLengthEndsTheConnectionAfterThePacketsBeforeIt) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"FF FF FF FF 00", "bad frame length -1"},
      {"00 00 00 04 00", "bad frame length 4"},
      {"01 00 00 01 00", "bad frame length 16777217"},
  };
  for (const auto& [field, text] : cases) {
    SCOPED_TRACE(field);
    Connection connection = Connection::open(target_);
    auto link = accept();
    ASSERT_TRUE(link);
    expect_connected(connection);
    proto::Bytes chunk = joined({proto::server::Ping{9}});
    const proto::Bytes bad = hex(field);
    chunk.insert(chunk.end(), bad.begin(), bad.end());
    ASSERT_TRUE(link->send(chunk));
    EXPECT_EQ(expect_packet(connection), proto::ServerPacket(proto::server::Ping{9}));
    EXPECT_EQ(expect_closed(connection), text);
    connection.close();  // as the session does: the peer sees the end at once
  }
}

TEST_P(ConnectionTest, AnUndecodableFrameEndsTheConnectionWithItsIdAndFault) {
  Connection connection = Connection::open(target_);
  auto link = accept();
  ASSERT_TRUE(link);
  expect_connected(connection);
  // A Failure (id 0) whose payload ends inside its 4-byte code.
  ASSERT_TRUE(link->send(hex("00 00 00 07 00 00 01")));
  EXPECT_EQ(expect_closed(connection), "message 0: message ended early: needed 2 more bytes at offset 0");
  connection.close();
}

TEST_P(ConnectionTest, AnUnknownIdArrivesAsAnUnknownPacket) {
  Connection connection = Connection::open(target_);
  auto link = accept();
  ASSERT_TRUE(link);
  expect_connected(connection);
  ASSERT_TRUE(link->send(hex("00 00 00 07 FA 01 02")));
  EXPECT_EQ(expect_packet(connection), proto::ServerPacket(proto::server::Unknown{0xFA, {1, 2}}));
}

TEST_P(ConnectionTest, ClosingTwiceIsHarmlessAndLaterSendsAreDropped) {
  Connection connection = Connection::open(target_);
  auto link = accept();
  ASSERT_TRUE(link);
  expect_connected(connection);
  connection.close();
  connection.close();
  EXPECT_FALSE(expect_closed(connection).empty());
  connection.send(proto::client::Pong{1, 2});
  connection.close();
  // The peer sees the end of the link and not one byte of the Pong.
  size_t received = 0;
  const auto deadline = std::chrono::steady_clock::now() + wait_limit;
  while (!link->ended() && std::chrono::steady_clock::now() < deadline) {
    if (const auto bytes = link->receive(50ms)) received += bytes->size();
  }
  EXPECT_TRUE(link->ended());
  EXPECT_EQ(received, 0u);
}

// A server that says why it ends the session and then resets the connection, far ahead of a game
// that takes nothing: the reader reads ahead of the bound, so the Failure has arrived before the
// reset (which drops whatever the server had not sent yet), and it is delivered after the flood,
// in order, with the reset's text last.
TEST(ConnectionBehindTheGame, AFailureBeforeAResetArrivesBehindAFlood) {
  auto listening = testpeer::listen_loopback(1);
  ASSERT_TRUE(listening) << listening.error().text;
  Connection connection =
      Connection::open({"127.0.0.1", std::nullopt, listening->port}, {}, WorkCost{4000, size_t{1} << 20});
  const SocketHandle peer = testpeer::accept_connection(listening->socket);
  ASSERT_NE(peer, invalid_socket);
  expect_connected(connection);
  testpeer::set_socket_timeouts(peer, 5s, 5s);  // a reader that stops would leave the sends hanging
  connection.send(proto::client::Pong{1, 0});   // never read: the close becomes a reset

  constexpr int kFrames = 256;  // 16 MB: more than the system's buffers on both sides hold
  const proto::Bytes filler =
      proto::encode_server_packet(proto::server::Unknown{250, proto::Bytes(64'000, 7)});
  bool sent = true;
  for (int i = 0; i < kFrames && sent; ++i) sent = send_all(peer, filler).ok();
  sent = sent && send_all(peer, proto::encode_server_packet(failure("Server restarting"))).ok();
  EXPECT_TRUE(sent) << "the reader stopped reading";
  std::this_thread::sleep_for(300ms);
  const linger abort_at_close{1, 0};
  ::setsockopt(peer, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort_at_close),
               sizeof abort_at_close);
  close_socket(peer);
  close_socket(listening->socket);
  std::this_thread::sleep_for(200ms);  // the reset has arrived before the game looks

  int fillers = 0;
  std::optional<proto::ServerPacket> last;
  std::optional<std::string> end;
  while (auto event = next_event(connection, 2s)) {
    if (auto* closed = std::get_if<event::Closed>(&*event)) {
      end = closed->text;
      break;
    }
    auto* packet = std::get_if<event::Packet>(&*event);
    ASSERT_TRUE(packet);
    fillers += std::holds_alternative<proto::server::Unknown>(*packet->packet);
    last = *packet->packet;
    connection.done(packet->cost);
  }
  EXPECT_EQ(fillers, kFrames);
  EXPECT_EQ(last, failure("Server restarting"));
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->empty());
}

TEST(ConnectionFailures, ARefusedWorldPortNamesTheWorldServer) {
  const std::uint16_t port = testpeer::refused_port();
  Connection connection = Connection::open({"127.0.0.1", std::nullopt, port});
  EXPECT_EQ(expect_closed(connection), fmt::format("can't connect to 127.0.0.1:{}: Connection refused", port));
}

TEST(ConnectionFailures, ARefusedRelayPortNamesTheRelayNotTheWorldServer) {
  const std::uint16_t port = testpeer::refused_port();
  Connection connection = Connection::open({"world.test", fmt::format("ws://127.0.0.1:{}/ws", port), 2050});
  EXPECT_EQ(expect_closed(connection), fmt::format("can't connect to 127.0.0.1:{}: Connection refused", port));
}

TEST(ConnectionFailures, AnUnresolvableHostGivesTheResolversText) {
  Connection connection = Connection::open({"no-such-host.invalid", std::nullopt, 2050});
  const std::string text = expect_closed(connection);
  EXPECT_TRUE(text.starts_with("can't connect to no-such-host.invalid:2050: ")) << text;
}

TEST(ConnectionFailures, AHostNameThatResolvesToSeveralAddressesTriesEach) {
  // "localhost" may resolve to ::1 first, where nothing listens; 127.0.0.1 answers.
  auto peer = testpeer::TestWorldPeer::start(30s);
  ASSERT_TRUE(peer.ok());
  Connection connection = Connection::open({"localhost", std::nullopt, (*peer)->port()});
  ASSERT_TRUE((*peer)->accept(wait_limit));
  expect_connected(connection);
}

TEST(RelayTarget, TheRelaySeesTheWorldServerInItsRequestTarget) {
  auto relay = testpeer::TestRelayPeer::start({std::nullopt, 30s});
  ASSERT_TRUE(relay.ok());
  for (const std::string& base : {(*relay)->base_url(), (*relay)->base_url() + "//"}) {
    SCOPED_TRACE(base);
    Connection connection = Connection::open({"world.test", base, 2051});
    auto link = (*relay)->accept(wait_limit);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->target(), "/ws/world.test:2051");
    expect_connected(connection);
  }
}

TEST(RelayTarget, AHostThatIsNotAHostNameNeverReachesTheRelay) {
  auto relay = testpeer::TestRelayPeer::start({std::nullopt, 30s});
  ASSERT_TRUE(relay.ok());
  Connection connection = Connection::open({"evil/../admin?x=", (*relay)->base_url(), 2050});
  const std::string text = expect_closed(connection);
  EXPECT_NE(text.find("/ws/"), std::string::npos) << text;  // the session counts it a relay failure
  EXPECT_NE(text.find("not a host name"), std::string::npos) << text;
  EXPECT_FALSE((*relay)->accept(300ms));
}

TEST(RelayTarget, TextAndPingMessagesAreDropped) {
  auto relay = testpeer::TestRelayPeer::start({std::nullopt, 30s});
  ASSERT_TRUE(relay.ok());
  Connection connection = Connection::open({"world.test", (*relay)->base_url(), 2050});
  auto link = (*relay)->accept(wait_limit);
  ASSERT_TRUE(link);
  expect_connected(connection);
  ASSERT_TRUE(link->send_text("hello"));
  ASSERT_TRUE(link->send_ping());
  ASSERT_TRUE(link->send(joined({proto::server::Ping{3}})));
  EXPECT_EQ(expect_packet(connection), proto::ServerPacket(proto::server::Ping{3}));
}

TEST(SecureRelay, TheRelayCarriesTheStreamToTheWorldServerAndBack) {
  auto world = testpeer::TestWorldPeer::start(30s);
  ASSERT_TRUE(world.ok());
  testpeer::TestRelayOptions options{testpeer::TestTlsFiles{Certificates::trusted.cert_file,
                                                            Certificates::trusted.key_file},
                                     30s, true};
  auto relay = testpeer::TestRelayPeer::start(options);
  ASSERT_TRUE(relay.ok());
  Connection connection = Connection::open({"127.0.0.1", (*relay)->base_url(), (*world)->port()});
  connection.send(proto::client::Pong{1, 2});
  auto link = (*world)->accept(wait_limit);
  ASSERT_TRUE(link);
  expect_connected(connection);
  FrameReader frames(*link);
  auto first = frames.next(wait_limit);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id, proto::packet_id(proto::ClientPacket(proto::client::Pong{})));
  ASSERT_TRUE(link->send(joined({proto::server::Ping{4}, failure("through the relay")})));
  EXPECT_EQ(expect_packet(connection), proto::ServerPacket(proto::server::Ping{4}));
  EXPECT_EQ(expect_packet(connection), failure("through the relay"));
  link->close();
  EXPECT_EQ(expect_closed(connection), server_closed_text);
  EXPECT_EQ((*relay)->targets(), std::vector<std::string>{fmt::format("/ws/127.0.0.1:{}", (*world)->port())});
}

TEST(SecureRelay, ACertificateFromAnotherAuthorityFailsTheHandshake) {
  testpeer::TestRelayOptions options{testpeer::TestTlsFiles{Certificates::untrusted.cert_file,
                                                            Certificates::untrusted.key_file},
                                     30s};
  auto relay = testpeer::TestRelayPeer::start(options);
  ASSERT_TRUE(relay.ok());
  const std::string url = (*relay)->base_url() + "/world.test:2050";
  Connection connection = Connection::open({"world.test", (*relay)->base_url(), 2050});
  const std::string text = expect_closed(connection);
  EXPECT_TRUE(text.starts_with(url + ": ")) << text;
  EXPECT_NE(text.find(kCertificateRefusedWords), std::string::npos) << text;
}

TEST(SecureRelay, ACertificateForAnotherNameFailsTheHandshake) {
  testpeer::TestRelayOptions options{testpeer::TestTlsFiles{Certificates::trusted.cert_file,
                                                            Certificates::trusted.key_file},
                                     30s};
  auto relay = testpeer::TestRelayPeer::start(options);
  ASSERT_TRUE(relay.ok());
  // The certificate names 127.0.0.1 and relay.test, not localhost.
  const std::string base = fmt::format("wss://localhost:{}/ws", (*relay)->port());
  Connection connection = Connection::open({"world.test", base, 2050});
  const std::string text = expect_closed(connection);
  EXPECT_TRUE(text.starts_with(base + "/world.test:2050: ")) << text;
  EXPECT_NE(text.find(kCertificateRefusedWords), std::string::npos) << text;
}

// A listener whose backlog is full: the next connect hangs until it times out, as the system
// drops the connection requests it has no room for (Linux does; Wine's sockets are Linux's).
class HangingListener {
 public:
  HangingListener() {
    auto listening = testpeer::listen_loopback(0);
    if (!listening) {
      ADD_FAILURE() << listening.error().text;
      return;
    }
    listener_ = *listening;
    // Fill the queue: these connections are never accepted, and the first that hangs is given up.
    for (int i = 0; i < 4; ++i) {
      auto filler = tcp_connect("127.0.0.1", listener_.port, 100ms);
      if (!filler) break;
      fillers_.push_back(*filler);
    }
  }
  ~HangingListener() {
    for (SocketHandle filler : fillers_) close_socket(filler);
    if (listener_.socket != invalid_socket) close_socket(listener_.socket);
  }
  std::uint16_t port() const { return listener_.port; }

 private:
  testpeer::LoopbackListener listener_;
  std::vector<SocketHandle> fillers_;
};

// A connect that nobody answers gives up at its time-out, with the system's text for it.
TEST(TcpConnect, AnAddressThatNeverAnswersGivesUpAtTheTimeOut) {
  HangingListener listener;
  const auto start = std::chrono::steady_clock::now();
  const auto connected = tcp_connect("127.0.0.1", listener.port(), 300ms);
  ASSERT_FALSE(connected);
#ifdef _WIN32
  const int timed_out = 10060;  // WSAETIMEDOUT
#else
  const int timed_out = ETIMEDOUT;
#endif
  EXPECT_EQ(connected.error().text, std::system_category().message(timed_out));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
}

TEST(CloseWhileConnecting, ACloseDuringTheTcpConnectEndsTheThreadPromptly) {
  HangingListener listener;
  Connection connection = Connection::open({"127.0.0.1", std::nullopt, listener.port()});
  EXPECT_FALSE(next_event(connection, 300ms).has_value()) << "the connect was expected to hang";
  const auto start = std::chrono::steady_clock::now();
  connection.close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
  auto event = next_event(connection, 2s);
  ASSERT_TRUE(event.has_value()) << "the socket thread is still connecting";
  EXPECT_TRUE(std::holds_alternative<event::Closed>(*event));
}

TEST(CloseWhileConnecting, ACloseDuringTheWebSocketHandshakeEndsTheThreadPromptly) {
  // A relay that accepts the TCP connection but never answers the handshake.
  auto silent = testpeer::TestWorldPeer::start(30s);
  ASSERT_TRUE(silent.ok());
  Connection connection = Connection::open({"world.test", fmt::format("ws://127.0.0.1:{}/ws", (*silent)->port()), 1});
  auto link = (*silent)->accept(wait_limit);
  ASSERT_TRUE(link);
  EXPECT_FALSE(next_event(connection, 300ms).has_value());
  connection.close();
  auto event = next_event(connection, 2s);
  ASSERT_TRUE(event.has_value()) << "the socket thread is still in the handshake";
  EXPECT_TRUE(std::holds_alternative<event::Closed>(*event));
}

// Every kind of thread the network layer starts, each in a wait that only its peer could end,
// then everything let go at once, as the program does when it quits.
TEST(Shutdown, LettingGoOfEveryConnectionAndRequestEndsAllTheirThreadsAtOnce) {
  auto silent = testpeer::TestWorldPeer::start(30s);
  ASSERT_TRUE(silent.ok());
  const std::uint16_t port = (*silent)->port();
  HangingListener hanging;
  auto relay_peer = testpeer::TestRelayPeer::start({std::nullopt, 30s});
  ASSERT_TRUE(relay_peer.ok());
  ASSERT_EQ(base::unjoined_thread_count(), 0u);
  std::vector<std::unique_ptr<PeerLink>> links;  // held open, never answered
  std::chrono::steady_clock::time_point start;
  {
    // Connected: the reader waits in a receive, the writer for a frame.
    Connection tcp = Connection::open({"127.0.0.1", std::nullopt, port});
    expect_connected(tcp);
    links.push_back((*silent)->accept(wait_limit));
    // Connected through a relay whose world server never sends anything.
    Connection relayed = Connection::open({"world.test", (*relay_peer)->base_url(), 2050});
    auto relayed_link = (*relay_peer)->accept(wait_limit);
    ASSERT_TRUE(relayed_link);
    expect_connected(relayed);
    // In the connect, the WebSocket handshake and the TLS handshake.
    Connection connecting = Connection::open({"127.0.0.1", std::nullopt, hanging.port()});
    Connection relay = Connection::open({"world.test", fmt::format("ws://127.0.0.1:{}/ws", port), 2050});
    links.push_back((*silent)->accept(wait_limit));
    Connection secure_relay =
        Connection::open({"world.test", fmt::format("wss://127.0.0.1:{}/ws", port), 2050});
    links.push_back((*silent)->accept(wait_limit));
    // An account request waiting for the reply.
    const std::vector<FormField> fields{{"guid", "a@b.test"}, {"password", "x"}};
    auto reply = post_form_async(fmt::format("http://127.0.0.1:{}/char/list", port), fields);
    links.push_back((*silent)->accept(wait_limit));
    for (const auto& link : links) ASSERT_TRUE(link);
    std::this_thread::sleep_for(300ms);  // each has sent what it sends and waits
    EXPECT_FALSE(relay.events().try_recv().has_value());
    EXPECT_FALSE(secure_relay.events().try_recv().has_value());
    EXPECT_FALSE(reply->take().has_value());
    EXPECT_EQ(base::unjoined_thread_count(), 7u);  // five socket threads, a writer, a request
    start = std::chrono::steady_clock::now();
  }
  // A bound that only a hang misses; how fast it goes is the benchmarks' business.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(base::unjoined_thread_count(), 0u);
  shut_down_http();
}

}  // namespace
}  // namespace qlm::net
