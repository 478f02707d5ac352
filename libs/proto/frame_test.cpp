/*
 * Checks how frames are cut out of a ReceiveBuffer and how their header is written. Most inputs
 * come from frame_bytes, which uses the real begin_frame and finish_frame, while the length limits
 * and the header layout are pinned by literal hex. The tests then compare the result of
 * split_frame with the read position and filled size, because those two show whether bytes were
 * moved.
 */
#include "proto/frame.hpp"

#include <gtest/gtest.h>

#include "proto/testing/hex.hpp"

namespace qlm::proto {
namespace {

using testing::hex;

// The pointer leads into `r`, so the result must be kept in a variable wherever the frame's fields
// are read.
const Frame* as_frame(const SplitResult& r) { return std::get_if<Frame>(&r); }

std::optional<int32_t> bad_length(const SplitResult& r) {
  if (const auto* bad = std::get_if<BadFrameLength>(&r)) return bad->length;
  return std::nullopt;
}

// A frame of payload_size + 5 bytes whose payload counts 0, 1, 2 and so on, wrapping after 255, so
// a shifted payload would show.
Bytes frame_bytes(uint8_t id, size_t payload_size) {
  Bytes out;
  begin_frame(out);
  for (size_t i = 0; i < payload_size; ++i) out.push_back(static_cast<uint8_t>(i));
  finish_frame(out, id);
  return out;
}

TEST(SplitFrame, LengthField) {
  struct Case {
    const char* header;
    std::optional<int32_t> bad;
  };
  const Case cases[] = {
      {"00 00 00 05", std::nullopt},  // an empty payload
      {"00 00 00 04", 4},
      {"00 00 00 00", 0},
      {"01 00 00 00", std::nullopt},  // 16,777,216 is allowed
      {"01 00 00 01", 16777217},
      {"FF FF FF FF", -1},  // read as a signed number
      {"80 00 00 00", INT32_MIN},
  };
  for (const auto& c : cases) {
    ReceiveBuffer buffer;
    buffer.append(hex(c.header));
    // The fifth byte, the packet id: it completes the frame of length 5, while the length of
    // 16,777,216 still gives NoFrame. Neither counts as a bad length.
    buffer.append(hex("09"));
    const auto result = split_frame(buffer);
    EXPECT_EQ(bad_length(result), c.bad) << c.header;
    if (c.bad) {
      EXPECT_EQ(buffer.read_position(), 0u) << "a bad length leaves the buffer unchanged";
    }
  }

  ReceiveBuffer empty_payload;
  empty_payload.append(hex("00 00 00 05 09"));
  const auto frame = split_frame(empty_payload);
  ASSERT_NE(as_frame(frame), nullptr);
  EXPECT_EQ(as_frame(frame)->id, 9);
  EXPECT_TRUE(as_frame(frame)->payload.empty());
}

TEST(SplitFrame, LargestFrameIsWholeOnlyWithAllItsBytes) {
  // With its five header bytes this frame is exactly 16,777,216 bytes long, the upper limit.
  Bytes big = frame_bytes(12, max_frame_length - 5);
  ReceiveBuffer buffer;
  buffer.append(ByteView(big).first(big.size() - 1));
  EXPECT_TRUE(std::holds_alternative<NoFrame>(split_frame(buffer)));
  buffer.append(ByteView(big).last(1));
  const auto result = split_frame(buffer);
  ASSERT_NE(as_frame(result), nullptr);
  EXPECT_EQ(as_frame(result)->payload.size(), size_t(max_frame_length) - 5);
}

TEST(SplitFrame, ThreeBytesAreNothingEvenPastHalf) {
  ReceiveBuffer buffer;
  buffer.append(frame_bytes(1, 20));
  buffer.append(hex("00 00 00"));
  // Takes the 25-byte frame and leaves 3 of 28 bytes unread. The read position is past half, yet
  // split_frame returns before its compaction step because a length field needs 4 bytes.
  ASSERT_NE(as_frame(split_frame(buffer)), nullptr);
  const size_t read = buffer.read_position();
  EXPECT_TRUE(std::holds_alternative<NoFrame>(split_frame(buffer)));
  EXPECT_EQ(buffer.read_position(), read);
  EXPECT_EQ(buffer.filled(), 28u);
}

TEST(SplitFrame, TwoFramesAndAHalf) {
  // The frames are 15, 8 and 45 bytes long; with 30 bytes of the last one the buffer holds 53.
  const Bytes a = frame_bytes(1, 10), b = frame_bytes(2, 3), c = frame_bytes(3, 40);
  ReceiveBuffer buffer;
  buffer.append(a);
  buffer.append(b);
  buffer.append(ByteView(c).first(30));

  auto first = split_frame(buffer);
  ASSERT_NE(as_frame(first), nullptr);
  EXPECT_EQ(as_frame(first)->id, 1);
  EXPECT_EQ(as_frame(first)->payload.size(), 10u);
  auto second = split_frame(buffer);
  ASSERT_NE(as_frame(second), nullptr);
  EXPECT_EQ(as_frame(second)->id, 2);
  EXPECT_EQ(std::vector(as_frame(second)->payload.begin(), as_frame(second)->payload.end()), hex("00 01 02"));

  // 23 of 53 bytes read: not yet half, so nothing moves.
  EXPECT_TRUE(std::holds_alternative<NoFrame>(split_frame(buffer)));
  EXPECT_EQ(buffer.read_position(), 23u);
  EXPECT_EQ(buffer.filled(), 53u);

  // The other 15 bytes of the third frame arrive behind the unmoved ones, so it spans two appends
  // and is read from position 23.
  buffer.append(ByteView(c).subspan(30));
  auto third = split_frame(buffer);
  ASSERT_NE(as_frame(third), nullptr);
  EXPECT_EQ(as_frame(third)->payload.size(), 40u);
  EXPECT_TRUE(std::holds_alternative<NoFrame>(split_frame(buffer)));
}

TEST(SplitFrame, CompactsOnlyOncePastHalf) {
  const Bytes big = frame_bytes(1, 30), small = frame_bytes(2, 10);
  ReceiveBuffer buffer;
  buffer.append(big);
  buffer.append(ByteView(small).first(7));
  ASSERT_NE(as_frame(split_frame(buffer)), nullptr);

  // 35 of 42 bytes read, past half: the 7 unread bytes move to the front.
  EXPECT_TRUE(std::holds_alternative<NoFrame>(split_frame(buffer)));
  EXPECT_EQ(buffer.read_position(), 0u);
  EXPECT_EQ(buffer.filled(), 7u);
  // The missing 8 bytes must join up with the 7 that were moved to the front.
  buffer.append(ByteView(small).subspan(7));
  const auto result = split_frame(buffer);
  ASSERT_NE(as_frame(result), nullptr);
  EXPECT_EQ(as_frame(result)->id, 2);
  EXPECT_EQ(as_frame(result)->payload.size(), 10u);
}

TEST(ReceiveBuffer, StartsAgainOnceEverythingWasTaken) {
  ReceiveBuffer buffer;
  buffer.append(frame_bytes(1, 2));
  ASSERT_NE(as_frame(split_frame(buffer)), nullptr);
  // Taking the last frame does not empty the buffer; the next append does, which leaves the
  // frame's payload readable until then.
  EXPECT_EQ(buffer.read_position(), buffer.filled());
  buffer.append(hex("00"));
  EXPECT_EQ(buffer.read_position(), 0u);
  EXPECT_EQ(buffer.filled(), 1u);
}

TEST(FrameWriting, HeaderCountsItself) {
  Bytes out;
  begin_frame(out);
  out.push_back(0xAA);
  finish_frame(out, 0x21);
  EXPECT_EQ(out, hex("00 00 00 06 21 AA"));
}

}  // namespace
}  // namespace qlm::proto
