#pragma once
// Framing of the byte stream: every packet travels as a frame of a signed 32-bit big-endian total
// length (header included), a one-byte packet id and the payload.

#include <cstdint>
#include <variant>

#include "proto/wire.hpp"

namespace qlm::proto {

inline constexpr int32_t min_frame_length = 5;
inline constexpr int32_t max_frame_length = 1 << 24;
inline constexpr size_t frame_header_size = 5;

// One whole frame inside a ReceiveBuffer; the payload stays valid until the buffer changes.
struct Frame {
  uint8_t id = 0;
  ByteView payload;
};

// No whole frame is buffered yet.
struct NoFrame {};

// The length field is outside 5..16,777,216; the stream cannot be read any further.
struct BadFrameLength {
  int32_t length = 0;
};

using SplitResult = std::variant<NoFrame, Frame, BadFrameLength>;

// The bytes received on one connection and the position up to which whole frames were taken.
class ReceiveBuffer {
 public:
  // Appends received bytes; a buffer whose bytes were all taken starts again at the front.
  void append(ByteView bytes);

  size_t filled() const { return bytes_.size(); }
  size_t read_position() const { return read_; }
  ByteView unread() const { return ByteView(bytes_).subspan(read_); }

 private:
  friend SplitResult split_frame(ReceiveBuffer& buffer);

  Bytes bytes_;
  size_t read_ = 0;
};

// Takes the next whole frame from the buffer. While a frame is incomplete the unread bytes are
// moved to the front, but only once the read position has passed half the filled length, so a
// stream of small frames does not move bytes after every frame.
SplitResult split_frame(ReceiveBuffer& buffer);

// Starts a frame in `out`: five header bytes to be filled in by finish_frame.
void begin_frame(Bytes& out);
// Writes the total length and the packet id into the header of the frame that `out` holds.
void finish_frame(Bytes& out, uint8_t id);

}  // namespace qlm::proto
