/*
 * Runs verify_release on manifests signed with a key made for each test, changing one input at a
 * time. The fixture signs exactly the text it verifies, so a failure there comes from the JSON
 * reader; tests of signatures and keys call verify_release directly with mismatched parts. The
 * expected error text shows which stage refused the input.
 */
#include "release/manifest.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "release/test_signing.hpp"

using namespace qlm::release;
using qlm::release::testing::TestReleaseKey;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The text ends with a newline after the brace, and a later test removes just that byte. The
// second file has the largest 64-bit size and a two-digit digest, which reads without complaint:
// the reader doesn't check the form of a digest.
const std::string kManifest = R"({
  "version": "1.4.0",
  "commit": "0123abcd",
  "date": "2031-04-02",
  "platform": "linux",
  "files": [
    {"path": "zarnhollow", "sha256": "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "size": 0, "gz_size": 20},
    {"path": "assets/manifest.json", "sha256": "ab", "size": 18446744073709551615, "gz_size": 7}
  ],
  "changelog": [{"version": "1.4.0", "date": "2031-04-02", "changes": ["one", "two"]}]
}
)";

// The manifest with one key's text replaced, for the format cases.
std::string with(std::string_view from, std::string_view to) {
  // Only the first occurrence changes: with("1.4.0", "1.4.1") alters the release's version and
  // leaves the changelog's alone. When `from` is absent, the expectation records it and replace
  // then throws std::out_of_range, which ends the test.
  std::string text = kManifest;
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  return text;
}

struct Signed : ::testing::Test {
  TestReleaseKey key;
  qlm::base::Result<Release> verify(const std::string& manifest) {
    return verify_release(manifest, key.sign_hex(manifest), key.public_key_hex());
  }
};

}  // namespace

TEST_F(Signed, AValidManifestVerifiesAndReadsEveryField) {
  const auto release = verify(kManifest);
  ASSERT_TRUE(release) << release.error().text;
  EXPECT_EQ(release->version, "1.4.0");
  EXPECT_EQ(release->commit, "0123abcd");
  EXPECT_EQ(release->date, "2031-04-02");
  EXPECT_EQ(release->platform, "linux");
  ASSERT_EQ(release->files.size(), 2u);
  EXPECT_EQ(
      release->files[0],
      (FileEntry{"zarnhollow", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 0, 20}));
  // A reader that passed numbers through a double would lose the low digits of this value.
  EXPECT_EQ(release->files[1].size, UINT64_MAX);
  ASSERT_EQ(release->changelog.size(), 1u);
  EXPECT_EQ(release->changelog[0], (Entry{"1.4.0", "2031-04-02", {"one", "two"}}));
  EXPECT_EQ(release->clone(), *release);
}

TEST_F(Signed, SignatureTextMayCarryWhiteSpaceAroundTheDigits) {
  const std::string signature = key.sign_hex(kManifest);
  // The last text is the signature in upper case, built in place by a lambda; hex_decode takes
  // either case.
  for (const std::string& text : {signature + "\n", signature + "\r\n", "  " + signature + " \t", [&] {
                                    std::string upper = signature;
                                    for (char& c : upper)
                                      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                                    return upper;
                                  }()}) {
    EXPECT_TRUE(verify_release(kManifest, text, key.public_key_hex())) << text;
  }
}

TEST_F(Signed, BadSignatureTexts) {
  const std::string signature = key.sign_hex(kManifest);
  // These have 127, 0, 129, 128 and 129 bytes. The empty one decodes to zero bytes and is refused
  // for its size; the one of 128 bytes has the right length and fails on its "g".
  for (const std::string& text :
       {signature.substr(1), std::string(), signature + "0", signature.substr(0, 127) + "g",
        signature.substr(0, 126) + "\xef\xbf\xbd"}) {
    const auto release = verify_release(kManifest, text, key.public_key_hex());
    ASSERT_FALSE(release);
    EXPECT_EQ(release.error().text, "bad signature") << text;
  }
}

TEST_F(Signed, BadPublicKeyTexts) {
  const std::string signature = key.sign_hex(kManifest);
  // The third and fourth texts are valid hexadecimal for 31 and 33 bytes, so only the size test
  // refuses them. The last has the right length but no digits.
  for (const std::string& text : {std::string(), std::string("abc"), key.public_key_hex().substr(2),
                                  key.public_key_hex() + "00", std::string(64, 'x')}) {
    const auto release = verify_release(kManifest, signature, text);
    ASSERT_FALSE(release);
    EXPECT_EQ(release.error().text, "bad public key") << text;
  }
  // y = 2 is no point of the curve; y = p is not a canonical encoding.
  const std::string not_a_point = "02" + std::string(62, '0');
  // Keys are little-endian: "ed" first and "7f" last spell p = 2^255 - 19, just as "02" followed
  // by zeros spells 2.
  const std::string not_canonical = "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f";
  for (const std::string& text : {not_a_point, not_canonical}) {
    const auto release = verify_release(kManifest, signature, text);
    ASSERT_FALSE(release);
    EXPECT_THAT(release.error().text, StartsWith("signature error: ")) << text;
    EXPECT_GT(release.error().text.size(), std::string("signature error: ").size());
  }
}

TEST_F(Signed, AnyChangeToTheSignedBytesIsAMismatch) {
  const std::string signature = key.sign_hex(kManifest);
  const std::string compact =
      R"({"version":"1.4.0","commit":"0123abcd","date":"2031-04-02","platform":"linux","files":[],"changelog":[]})";
  // The same manifest with Windows line endings, as a text-mode copy would leave it.
  std::string crlf;
  for (const char c : kManifest) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  // All four are manifests that the reader would accept, so only the signature check can refuse
  // them.
  for (const std::string& manifest :
       {compact, crlf, kManifest.substr(0, kManifest.size() - 1), with("1.4.0", "1.4.1")}) {
    const auto release = verify_release(manifest, signature, key.public_key_hex());
    ASSERT_FALSE(release);
    EXPECT_EQ(release.error().text, release_mismatch_error());
    EXPECT_EQ(release.error().text, "the release's signature doesn't match");
  }
  // Another key's signature, and the same signature with S raised by the group order (still 64
  // bytes, but not a canonical S: RFC 8032 rejects it).
  TestReleaseKey other;
  EXPECT_EQ(verify_release(kManifest, other.sign_hex(kManifest), key.public_key_hex()).error().text,
            release_mismatch_error());
  // Little-endian like S, so the two can be added byte by byte from the front.
  static constexpr uint8_t kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                         0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                         0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
  std::string raised = signature;
  unsigned carry = 0;
  // S is the second half of the signature, digits 64 to 127. Each step adds one byte and carries
  // into the next: 0xff + 0xed = 0x1ec writes "ec" and carries 1. S is below the order, which is a
  // little over 2^252, so the sum fits in 32 bytes and no carry is left at the end.
  for (size_t i = 0; i < 32; ++i) {
    const unsigned s = static_cast<unsigned>(std::stoul(raised.substr(64 + 2 * i, 2), nullptr, 16));
    const unsigned sum = s + kOrder[i] + carry;
    carry = sum >> 8;
    // Two digits and the terminating NUL that snprintf writes.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", sum & 0xff);
    raised.replace(64 + 2 * i, 2, digits);
  }
  EXPECT_EQ(verify_release(kManifest, raised, key.public_key_hex()).error().text, release_mismatch_error());
}

TEST_F(Signed, FormatErrorsComeFromTheJsonReaderWithTheirPosition) {
  struct Case {
    std::string manifest;
    // An empty message matches any text, so such a case checks only that there is an error with a
    // position.
    std::string message;
  };
  // The size cases show that a size must be written as a plain unsigned integer: 1e3 is refused
  // although its value is whole, and 18446744073709551616 is one more than 64 bits hold. Even the
  // empty manifest must report a position.
  const Case cases[] = {
      {with(R"(,
  "changelog": [{"version": "1.4.0", "date": "2031-04-02", "changes": ["one", "two"]}])",
            ""),
       "missing field `changelog`"},
      {with(R"("gz_size": 20})", R"("sha256": "x", "gz_size": 20})"), "duplicate field `sha256`"},
      {kManifest + "{}", "trailing characters"},
      {with(R"("size": 0,)", R"("size": -1,)"), ""},
      {with(R"("size": 0,)", R"("size": 1.5,)"), ""},
      {with(R"("size": 0,)", R"("size": 1e3,)"), ""},
      {with(R"("size": 0,)", R"("size": 18446744073709551616,)"), ""},
      {with(R"("version": "1.4.0")", R"("version": 140)"), ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The damaged text is signed as it stands, so it passes the signature check and reaches the
    // reader.
    const auto release = verify(c.manifest);
    ASSERT_FALSE(release) << c.manifest;
    EXPECT_THAT(release.error().text, HasSubstr(c.message)) << c.manifest;
    // std::regex: GoogleTest's own on Windows knows no bracket expressions.
    EXPECT_TRUE(std::regex_match(release.error().text, std::regex(".* at line [0-9]+ column [0-9]+")))
        << release.error().text;
  }
}

TEST_F(Signed, UnknownKeysAreSkippedWithTheirValues) {
  // The unknown value nests an array, a null and an object, so skipping has to follow the brackets
  // to find the next key.
  const auto release = verify(with(R"("commit")", R"("notes": {"a": [1, null, {"b": true}]}, "commit")"));
  ASSERT_TRUE(release) << release.error().text;
  EXPECT_EQ(release->commit, "0123abcd");
  // A skipped value must still be valid JSON; the trailing comma makes the whole manifest fail.
  EXPECT_FALSE(verify(with(R"("commit")", R"("notes": [1,], "commit")")));
}

TEST(JsonErrorText, AddsThePositionWhenThereIsOne) {
  EXPECT_EQ(json_error_text({"trailing characters", 3, 7}), "trailing characters at line 3 column 7");
  EXPECT_EQ(json_error_text({"something", 0, 0}), "something");
}
