/*
 * Fixes how version texts split into numbers and how those numbers order two versions, including
 * texts that aren't proper versions.
 */
#include "release/version.hpp"

#include <gtest/gtest.h>

using namespace qlm::release;

TEST(Versions, ComponentsCountUnreadablePartsAsZero) {
  EXPECT_EQ(version_components("1.2.8"), (std::vector<uint64_t>{1, 2, 8}));
  EXPECT_EQ(version_components(""), (std::vector<uint64_t>{0}));
  // A dot at either end and a double dot each leave an empty part, which keeps its position as a
  // 0.
  EXPECT_EQ(version_components(".1..2."), (std::vector<uint64_t>{0, 1, 0, 2, 0}));
  // The suffix spoils its whole part, so the 3 is lost too.
  EXPECT_EQ(version_components("1.2.3-rc1"), (std::vector<uint64_t>{1, 2, 0}));
  EXPECT_EQ(version_components("+1.-2. 3"), (std::vector<uint64_t>{0, 0, 0}));
  // The largest 64-bit value is kept; one more overflows and counts as 0.
  EXPECT_EQ(version_components("18446744073709551615.18446744073709551616"),
            (std::vector<uint64_t>{18446744073709551615u, 0}));
}

TEST(Versions, OrderNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    std::strong_ordering expected;
  };
  // "1.2.3-rc1" equals "1.2" because its last part reads as 0, the same as a missing one.
  const Case cases[] = {
      {"1.2", "1.2.0", std::strong_ordering::equal},     {"1.10", "1.9", std::strong_ordering::greater},
      {" 2.0 ", "2", std::strong_ordering::equal},       {"1.2.3", "1.2.4", std::strong_ordering::less},
      {"1.2.3-rc1", "1.2", std::strong_ordering::equal}, {"", "0", std::strong_ordering::equal},
      {"1.2.8", "1.2.9", std::strong_ordering::less},    {"2", "1.99.99", std::strong_ordering::greater},
      {"0.0.1", "", std::strong_ordering::greater},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}
