// Frames per second from a loopback world server through a game connection (read, split,
// decode, delivered as events to the main thread), against the same bytes read through a bare
// loopback socket pair. The ratio of the two is the connection's overhead.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "net/connection.hpp"
#include "proto/testing/random_packets.hpp"
#include "testpeer/test_world_peer.hpp"

namespace {

using namespace std::chrono_literals;
using qlm::proto::Bytes;

constexpr int frames_per_round = 20'000;

// Two traffic profiles, each a round of frames made at random with a fixed seed: every server
// packet kind mixed (0), or only the world's Update and Tick packets, the bulk of play (1).
const Bytes& round_bytes(std::int64_t profile) {
  static const auto make = [](bool world_only) {
    std::mt19937_64 rng(42);
    const std::size_t update = qlm::proto::ServerPacket(qlm::proto::server::Update{}).index();
    const std::size_t tick = qlm::proto::ServerPacket(qlm::proto::server::Tick{}).index();
    Bytes out;
    for (int i = 0; i < frames_per_round; ++i) {
      const std::size_t kind = world_only ? (i % 2 ? update : tick) : rng() % qlm::proto::testing::server_kind_count;
      const Bytes frame = qlm::proto::encode_server_packet(qlm::proto::testing::random_server_packet(rng, kind));
      out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
  };
  static const Bytes every_kind = make(false);
  static const Bytes world = make(true);
  return profile == 0 ? every_kind : world;
}

// Writes `rounds` copies of the round to the socket.
std::thread start_writer(qlm::testpeer::PeerLink& link, const Bytes& bytes) {
  return std::thread([&link, &bytes] { link.send(bytes); });
}

void BM_BareSocketPair(benchmark::State& state) {
  auto peer = qlm::testpeer::TestWorldPeer::start(600s);
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons((*peer)->port());
  ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int on = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  auto link = (*peer)->accept(5s);
  std::vector<std::uint8_t> scratch(65536);
  const Bytes& bytes = round_bytes(state.range(0));
  for (auto _ : state) {
    std::thread writer = start_writer(*link, bytes);
    std::size_t left = bytes.size();
    while (left > 0) {
      const ssize_t n = ::recv(client, scratch.data(), scratch.size(), 0);
      if (n <= 0) break;
      left -= static_cast<std::size_t>(n);
    }
    writer.join();
  }
  ::close(client);
  state.SetItemsProcessed(state.iterations() * frames_per_round);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_BareSocketPair)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GameConnection(benchmark::State& state) {
  qlm::net::init_sockets();
  auto peer = qlm::testpeer::TestWorldPeer::start(600s);
  qlm::net::Connection connection = qlm::net::Connection::open({"127.0.0.1", std::nullopt, (*peer)->port()});
  auto link = (*peer)->accept(5s);
  auto connected = connection.events().recv_for(5s);
  if (!connected || !std::holds_alternative<qlm::net::event::Connected>(*connected)) {
    state.SkipWithError("no connection");
    return;
  }
  const Bytes& bytes = round_bytes(state.range(0));
  for (auto _ : state) {
    std::thread writer = start_writer(*link, bytes);
    int left = frames_per_round;
    while (left > 0) {
      auto event = connection.events().recv();
      if (!event || !std::holds_alternative<qlm::net::event::Packet>(*event)) break;
      --left;
    }
    writer.join();
    if (left > 0) {
      state.SkipWithError("the connection ended");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * frames_per_round);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_GameConnection)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The socket thread's own work without sockets or threads: split, decode, wrap as events.
void BM_DeliverOnly(benchmark::State& state) {
  auto [sender, receiver] = qlm::net::make_channel<qlm::net::ConnectionEvent>();
  qlm::proto::ReceiveBuffer buffer;
  const Bytes& bytes = round_bytes(state.range(0));
  for (auto _ : state) {
    for (std::size_t at = 0; at < bytes.size(); at += 65536) {
      const std::size_t n = std::min<std::size_t>(65536, bytes.size() - at);
      qlm::net::decode_ws_message(sender, buffer, qlm::proto::ByteView(bytes.data() + at, n));
      while (receiver.try_recv()) {
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * frames_per_round);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DeliverOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
