#pragma once
// One accepted connection of a test peer, as the test drives it: chunks out, bytes in, close.
// Over TCP a chunk is one send call; over the WebSocket relay it is one binary message.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qlm::testpeer {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

class PeerLink {
 public:
  virtual ~PeerLink() = default;
  // Sends one chunk; false once the link is gone.
  virtual bool send(ByteView chunk) = 0;
  // What arrived next (one receive, or one binary message); none on time-out or at the end.
  virtual std::optional<Bytes> receive(std::chrono::milliseconds timeout) = 0;
  // True once the client has ended the link and everything it sent was received.
  virtual bool ended() = 0;
  // Ends the link from the peer's side: TCP shutdown, or a WebSocket Close.
  virtual void close() = 0;
};

// One frame the client sent.
struct ReceivedFrame {
  std::uint8_t id = 0;
  Bytes payload;
};

// Cuts the bytes of a link into frames (4-byte big-endian total length, id, payload).
class FrameReader {
 public:
  explicit FrameReader(PeerLink& link) : link_(link) {}
  // The next whole frame, waiting at most `timeout`; none on time-out or at the end.
  std::optional<ReceivedFrame> next(std::chrono::milliseconds timeout);

 private:
  PeerLink& link_;
  Bytes pending_;
};

}  // namespace qlm::testpeer
