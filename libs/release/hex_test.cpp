/*
 * Checks the hexadecimal codec and the SHA-256 helpers against literal expected texts. A round
 * trip then joins the encoder and decoder, and a digest fed in pieces is compared with the
 * one-call form. The digest test at the end covers the text form that a checksum must have.
 */
#include "release/hex.hpp"

#include <gtest/gtest.h>

#include "release/digest.hpp"

using namespace qlm::release;

TEST(Hex, DecodesEitherCaseAndIgnoresOuterWhiteSpace) {
  EXPECT_EQ(hex_decode("0aFf"), (std::vector<uint8_t>{10, 255}));
  EXPECT_EQ(hex_decode(" \t0a\r\n"), (std::vector<uint8_t>{10}));
  EXPECT_EQ(hex_decode("\u00a00a\u3000"), (std::vector<uint8_t>{10}));  // Unicode White_Space too
  // Blank text is a present, empty value, so a caller that needs a length must check the size
  // itself.
  EXPECT_EQ(hex_decode("  "), std::vector<uint8_t>{});
  EXPECT_EQ(hex_decode(""), std::vector<uint8_t>{});
}

TEST(Hex, RefusesOddLengthsAndOtherCharacters) {
  // "0 a0" and the last text have even lengths, so they must fail on their characters.
  for (const char* text : {"abc", "zz", "0x", "0 a0", "+1", "\xc3\xa9\xc3\xa9"}) {
    EXPECT_EQ(hex_decode(text), std::nullopt) << text;
  }
}

TEST(Hex, EncodesLowercaseAndRoundTrips) {
  // The explicit length keeps the leading NUL byte, which would otherwise end the string at once.
  const std::string bytes("\x00\x0f\xf0\xff\x7f", 5);
  EXPECT_EQ(hex_encode(bytes), "000ff0ff7f");
  const auto back = hex_decode(hex_encode(bytes));
  ASSERT_TRUE(back);
  EXPECT_EQ(std::string(back->begin(), back->end()), bytes);
}

TEST(Sha256, MatchesTheStandardTestVectors) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // At 56 bytes, the message leaves no room for the padding and length in its 64-byte block, so a
  // second block is hashed.
  EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  Sha256 blocks;
  blocks.update("ab");
  blocks.update("");
  blocks.update("c");
  EXPECT_EQ(blocks.finish_hex(), sha256_hex("abc"));
}

TEST(Sha256, DigestTextIsSixtyFourLowercaseDigits) {
  EXPECT_TRUE(is_sha256_hex(sha256_hex("abc")));
  const std::string digest = sha256_hex("abc");
  for (const std::string& text : {std::string(), digest.substr(1), digest + "0", "BA" + digest.substr(2),
                                  "../" + digest.substr(3), digest.substr(0, 63) + "g"}) {
    EXPECT_FALSE(is_sha256_hex(text)) << text;
  }
}
