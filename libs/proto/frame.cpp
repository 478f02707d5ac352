/*
 * Cuts a received byte stream into frames and fills in the header of outgoing ones. append adds
 * bytes at the end, and split_frame moves the read position past one whole frame per call. A
 * payload is written between begin_frame and finish_frame.
 */
#include "proto/frame.hpp"

#include <cstring>

namespace qlm::proto {

void ReceiveBuffer::append(ByteView bytes) {
  if (read_ != 0 && read_ == bytes_.size()) {
    bytes_.clear();
    read_ = 0;
  }
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

SplitResult split_frame(ReceiveBuffer& buffer) {
  Bytes& bytes = buffer.bytes_;
  size_t& read = buffer.read_;
  const size_t filled = bytes.size();
  const size_t available = filled - read;
  if (available < 4) return NoFrame{};

  const uint8_t* p = bytes.data() + read;
  const auto length = static_cast<int32_t>(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 |
                                           uint32_t{p[3]});
  // The lower bound of 5 guarantees that p[4] exists once the frame is whole; a set top bit gives
  // a negative length, refused here too.
  if (length < min_frame_length || length > max_frame_length) return BadFrameLength{length};

  const auto total = static_cast<size_t>(length);
  if (available >= total) {
    read += total;
    return Frame{p[4], ByteView(p + frame_header_size, total - frame_header_size)};
  }

  if (read != 0 && read >= filled / 2) {
    // With 41 bytes filled and 20 read, source and destination share one byte, hence memmove.
    std::memmove(bytes.data(), p, available);
    bytes.resize(available);
    read = 0;
  }
  return NoFrame{};
}

void begin_frame(Bytes& out) {
  out.clear();
  out.resize(frame_header_size);
}

void finish_frame(Bytes& out, uint8_t id) {
  const auto length = static_cast<uint32_t>(out.size());
  out[0] = static_cast<uint8_t>(length >> 24);
  out[1] = static_cast<uint8_t>(length >> 16);
  out[2] = static_cast<uint8_t>(length >> 8);
  out[3] = static_cast<uint8_t>(length);
  out[4] = id;
}

}  // namespace qlm::proto
