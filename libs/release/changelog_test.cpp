/*
 * Tests the markdown parser on small texts, then holds the built-in changelog to the rules it must
 * keep at each release. The parser cases compare whole entries, so a stray change or date fails
 * too.
 */
#include "release/changelog.hpp"

#include <gtest/gtest.h>

#include "release/version.hpp"

using namespace qlm::release;

// "intro" comes before a heading and "plain" is neither item nor indented, so both vanish. The
// last heading has no parenthesis, which leaves its date empty.
TEST(Changelog, ReadsHeadingsItemsAndContinuations) {
  const auto entries =
      parse_changelog_markdown("intro\n## 1.2 (2030-01-05)\n- first\n  more words\n* second\nplain\n## 1.3");
  const std::vector<Entry> expected = {
      {"1.2", "2030-01-05", {"first more words", "second"}},
      {"1.3", "", {}},
  };
  EXPECT_EQ(entries, expected);
}

TEST(Changelog, HandlesTheOddCorners) {
  struct Case {
    const char* text;
    std::vector<Entry> expected;
  };
  // In the CRLF row the blank line does not end the item, so "b" still joins "a", and "### deeper"
  // is skipped without closing the entry.
  const Case cases[] = {
      {"## 1.4 ( 2030-02-01 ))\n", {{"1.4", "2030-02-01", {}}}},
      {"##\n##   \n- x\n", {}},                        // bare number signs: no heading
      {"## 1\n  - item\n", {{"1", "", {"item"}}}},     // indented items are items
      {"## 1\n  dropped\n- a\n", {{"1", "", {"a"}}}},  // continuation before any item
      {"## 1\r\n- a\r\n\r\n  b\r\n### deeper\r\n- c", {{"1", "", {"a b", "c"}}}},
      {"- before\n## 1 (d) (e)\n-a\n*\n", {{"1", "d) (e", {}}}},  // only the first "(" splits
      {"# Title\n## 2.0\n# other title\n- x\n", {{"2.0", "", {"x"}}}},
      {"## 1\n- a\n\t\u00a0tail \n", {{"1", "", {"a tail"}}}},  // any white space indents
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_changelog_markdown(c.text), c.expected) << c.text;
  }
}

TEST(Changelog, BuiltInTextIsCrlfNewestFirstAndStartsAtThisVersion) {
  const std::string_view text = builtin_changelog_text();
  EXPECT_NE(text.find("\r\n"), std::string_view::npos);
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    // Guards the look at the byte before the line feed.
    ASSERT_GT(at, 0u);
    ASSERT_EQ(text[at - 1], '\r') << "bare line feed at byte " << at;
  }
  const auto entries = parse_changelog_markdown(text);
  // Two entries are needed for the order check below to run at least once.
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries.front().version, "1.2.8");
  EXPECT_EQ(entries.front().version, client_version());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_FALSE(entries[i].date.empty()) << entries[i].version;
    EXPECT_FALSE(entries[i].changes.empty()) << entries[i].version;
    if (i > 0) {
      // Strictly greater, so a repeated version fails as well as a misplaced one.
      EXPECT_EQ(compare_versions(entries[i - 1].version, entries[i].version), std::strong_ordering::greater);
    }
  }
}
