/*
 * Runs gzip data built in memory through the whole-blob call and through the piecewise stream. The
 * cases cover joined members, the declared length, damaged input, split points and an error from
 * the receiver.
 */
#include "update/gzip.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "release/test_signing.hpp"

using namespace qlm::app;
using qlm::release::testing::gzip;

// 200,000 bytes overfill the 64 KiB inflate buffer, so the first case joins four slices. The
// declared size covers all members together: 2 + 2 = 4. For the empty member the fallback "x"
// tells an error apart from empty content.
TEST(Gunzip, GivesTheContentOfOneOrMoreMembers) {
  const std::string content(200'000, 'z');
  const auto one = gunzip(gzip(content), content.size());
  ASSERT_TRUE(one) << one.error().text;
  EXPECT_EQ(*one, content);
  const auto two = gunzip(gzip("ab") + gzip("cd"), 4);
  ASSERT_TRUE(two) << two.error().text;
  EXPECT_EQ(*two, "abcd");
  EXPECT_EQ(gunzip(gzip(""), 0).value_or("x"), "");
}

TEST(Gunzip, ContentLongerThanDeclaredIsRefusedBeforeItGrows) {
  const std::string bomb = gzip(std::string(50'000'000, '\0'));  // about 50 KB compressed
  // The first 65,536 bytes inflated already exceed 1000, so feed() fails before its sink sees
  // anything.
  const auto result = gunzip(bomb, 1000);
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error().text, ::testing::HasSubstr("1000 bytes"));
  // A huge declared size reserves only what the input could ever give.
  EXPECT_EQ(gunzip(gzip("abc"), UINT64_MAX).value_or(""), "abc");
}

TEST(Gunzip, DamagedDataIsAnError) {
  const std::string good = gzip("hello, world");
  std::string flipped = good;
  // The last eight bytes are the CRC and then the length, four bytes each, so size - 6 is the
  // third CRC byte.
  flipped[flipped.size() - 6] ^= 0x55;  // inside the CRC
  // Empty and cut-off data pass feed() and fail only in finish(); the other three make inflate
  // itself fail, "garbage" because it is read as the header of another member.
  for (const std::string& data : {std::string(), std::string("plain text"), good.substr(0, good.size() - 3),
                                  flipped, good + "garbage"}) {
    const auto result = gunzip(data, 100);
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().text.empty());
  }
}

TEST(GunzipStream, PiecesSplitAnywhereGiveTheSameContentAndACutIsAnError) {
  const std::string data = gzip("first member, ") + gzip("second member");
  const std::string content = "first member, second member";
  const auto inflate_in_two = [&](size_t at, std::string_view input) {
    GunzipStream stream(content.size());
    std::string out;
    const ContentSink sink = [&](std::string_view slice) {
      out.append(slice);
      return qlm::base::Status{};
    };
    qlm::base::Status fed = stream.feed(input.substr(0, at), sink);
    if (fed) fed = stream.feed(input.substr(at), sink);
    if (fed) fed = stream.finish();
    return fed ? qlm::base::Result<std::string>(out) : qlm::base::Result<std::string>(fed.take_error());
  };
  // Both ends are included: at 0 or at data.size() one piece is empty, and feed() must then leave
  // its member-end state alone.
  for (size_t at = 0; at <= data.size(); ++at) {
    SCOPED_TRACE(at);
    const auto whole = inflate_in_two(at, data);
    ASSERT_TRUE(whole) << whole.error().text;
    EXPECT_EQ(*whole, content);
    // Without its last byte the second member never ends.
    EXPECT_FALSE(
        inflate_in_two(std::min(at, data.size() - 1), std::string_view(data).substr(0, data.size() - 1)));
  }
}

TEST(GunzipStream, ASinkErrorStopsTheInflation) {
  // The limit of 1,048,576 lies above the 300,000 bytes, so only the sink can stop the run; the
  // full content would take five slices.
  GunzipStream stream(1 << 20);
  int slices = 0;
  const auto fed = stream.feed(gzip(std::string(300'000, 'q')), [&](std::string_view) {
    ++slices;
    return qlm::base::Status{qlm::base::Error{"disk full"}};
  });
  ASSERT_FALSE(fed);
  EXPECT_EQ(fed.error().text, "disk full");
  EXPECT_EQ(slices, 1);
}
