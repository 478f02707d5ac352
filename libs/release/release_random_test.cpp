// Fixed-seed random inputs for the readers of release data: damaged manifests, signatures and
// changelog texts must give values or error texts, never crashes, and never a release that was
// not signed.

#include <gtest/gtest.h>

#include <random>

#include "release/changelog.hpp"
#include "release/hex.hpp"
#include "release/manifest.hpp"
#include "release/test_signing.hpp"
#include "release/version.hpp"

using namespace qlm::release;

namespace {

const std::string kSeedManifest =
    R"({"version":"2.0.1","commit":"c","date":"d","platform":"linux","files":[{"path":"a/b","sha256":"00","size":3,"gz_size":4}],"changelog":[{"version":"2.0.1","date":"2031-04-02","changes":["x"]}]})";

std::string mutate(std::string text, std::mt19937& random) {
  static constexpr char kAlphabet[] = "{}[]\",:\\ 0123456789-.eE+tfnul\n\r\t#*()\x80\xff";
  const int edits = std::uniform_int_distribution<int>(1, 4)(random);
  for (int i = 0; i < edits; ++i) {
    const size_t at = text.empty() ? 0 : std::uniform_int_distribution<size_t>(0, text.size() - 1)(random);
    const char c = kAlphabet[std::uniform_int_distribution<size_t>(0, sizeof kAlphabet - 2)(random)];
    switch (std::uniform_int_distribution<int>(0, 2)(random)) {
      case 0:
        if (!text.empty()) text[at] = c;
        break;
      case 1:
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
        break;
      default:
        if (!text.empty()) text.erase(at, 1);
    }
  }
  return text;
}

}  // namespace

TEST(ReleaseRandom, DamagedManifestsAreErrorsOrReleasesNeverCrashes) {
  std::mt19937 random(20261215);
  qlm::release::testing::TestReleaseKey key;
  size_t read_ok = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string manifest = mutate(kSeedManifest, random);
    const auto read = read_release(manifest);
    if (read) {
      ++read_ok;
    } else {
      EXPECT_FALSE(json_error_text(read.error()).empty());
    }
    // Damaged bytes signed for the original never verify; signed for themselves they verify
    // exactly when they read.
    if (manifest != kSeedManifest) {
      EXPECT_FALSE(verify_release(manifest, key.sign_hex(kSeedManifest), key.public_key_hex()));
    }
    EXPECT_EQ(static_cast<bool>(verify_release(manifest, key.sign_hex(manifest), key.public_key_hex())),
              static_cast<bool>(read));
  }
  EXPECT_GT(read_ok, 0u);  // some edits land in string contents and keep the JSON valid
}

TEST(ReleaseRandom, ChangelogTextsAndVersionsNeverCrash) {
  std::mt19937 random(7);
  const std::string sample(builtin_changelog_text().substr(0, 600));
  for (int round = 0; round < 3000; ++round) {
    const std::string text = mutate(sample, random);
    for (const Entry& entry : parse_changelog_markdown(text)) {
      EXPECT_EQ(entry.version.find('\n'), std::string::npos);
      for (const std::string& change : entry.changes) EXPECT_EQ(change.find('\n'), std::string::npos);
    }
    const std::string a = mutate("1.2.8", random);
    const std::string b = mutate("1.10.0", random);
    EXPECT_EQ(compare_versions(a, b), 0 <=> compare_versions(b, a));
    const auto bytes = hex_decode(a);
    if (bytes) {
      EXPECT_EQ(hex_decode(hex_encode(std::string(bytes->begin(), bytes->end()))), bytes);
    }
  }
}
