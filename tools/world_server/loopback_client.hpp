/*
 * Sends encoded packets to a server on this machine and rebuilds the server's packets from the
 * bytes that come back. next() filters what read_packet() cuts out of pending_, where bytes beyond
 * the current frame wait for the following call. closed_within() reads from the same socket but
 * discards the data, so it belongs after the last next() of a test.
 */
#pragma once
// A client of the local world server for tests, over a loopback socket: packets out, decoded
// packets in.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "net/socket.hpp"
#include "proto/client_packet.hpp"
#include "proto/server_packet.hpp"
#include "testpeer/listen_socket.hpp"

namespace qlm::tools {

// A client of the world server: packets out, decoded packets in.
class LoopbackClient {
 public:
  // A failed connection raises nothing here; the test has to ask connected().
  explicit LoopbackClient(uint16_t port) {
    auto connected = net::tcp_connect("127.0.0.1", port, std::chrono::seconds(5));
    if (connected) socket_ = *connected;
  }
  ~LoopbackClient() {
    if (socket_ != net::invalid_socket) net::close_socket(socket_);
  }
  bool connected() const { return socket_ != net::invalid_socket; }

  void send(const proto::ClientPacket& packet) {
    const proto::Bytes frame = proto::encode_client_packet(packet);
    // A fatal assertion leaves only this function: the failure is recorded, but the calling test
    // runs on.
    ASSERT_TRUE(net::send_all(socket_, frame));
  }

  // The next packet of the kind `Packet` that passes `test`, within `timeout`; others are passed over.
  template <class Packet, class Test>
  std::optional<Packet> next(Test test, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    // One deadline covers all the packets passed over, so a steady stream of others cannot prolong
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      std::optional<proto::ServerPacket> packet = read_packet(deadline);
      // Time-out, closed connection and undecodable frame look the same to the caller.
      if (!packet) return std::nullopt;
      // Packets passed over are gone, so a test must wait for packets in the order they arrive.
      if (const auto* wanted = std::get_if<Packet>(&*packet); wanted && test(*wanted)) return *wanted;
    }
    return std::nullopt;
  }
  template <class Packet>
  std::optional<Packet> next() {
    return next<Packet>([](const Packet&) { return true; });
  }

 private:
  std::optional<proto::ServerPacket> read_packet(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      if (pending_.size() >= 5) {
        // The length includes the four length bytes and the id, so a frame of 12 has 7 payload
        // bytes.
        const uint32_t length = uint32_t(pending_[0]) << 24 | uint32_t(pending_[1]) << 16 | uint32_t(pending_[2]) << 8 |
                                pending_[3];
        if (pending_.size() >= length) {
          auto packet = proto::decode_server_packet(
              pending_[4], proto::ByteView(pending_.data() + 5, length - 5));
          // The decoder reads straight from pending_, so the frame may be erased only after
          // decoding. It goes even when decoding failed, and the next call starts at the following
          // frame.
          pending_.erase(pending_.begin(), pending_.begin() + length);
          if (!packet) return std::nullopt;
          return *std::move(packet);
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !testpeer::wait_readable(socket_, left)) return std::nullopt;
      uint8_t buffer[4096];
      const auto got = net::receive_some(socket_, buffer);
      if (!got || *got == 0) return std::nullopt;
      pending_.insert(pending_.end(), buffer, buffer + *got);
    }
  }

  net::SocketHandle socket_ = net::invalid_socket;
  proto::Bytes pending_;

 public:
  // Whether the server closed the connection within `timeout`, whatever it sent before.
  bool closed_within(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !testpeer::wait_readable(socket_, left)) return false;
      uint8_t buffer[4096];
      const auto got = net::receive_some(socket_, buffer);
      // Data sent before the close is drained first, since the end shows only behind it; a receive
      // error counts as closed too.
      if (!got || *got == 0) return true;
    }
    return false;
  }
};

}  // namespace qlm::tools
