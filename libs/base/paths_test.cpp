/*
 * Checks the name rule against a table of accepted and refused names, and the path conversions
 * with accented, Chinese and malformed text. The malformed cases differ by system because native
 * names are UTF-16 on Windows and bytes elsewhere.
 */
#include "base/paths.hpp"

#include <gtest/gtest.h>

using namespace qlm::base;

TEST(Paths, RelativeNamesStayInsideTheirFolder) {
  // A null error marks a name that must be accepted. The row with the NUL byte passes its length
  // explicitly, because a view made from the bare literal would end at "a.png" and be accepted.
  struct Case { std::string_view name; const char* error; } cases[] = {
      {"sheets/chars.png", nullptr},
      {"a..b/c.png", nullptr},
      {"./x/./y", nullptr},
      {"..x", nullptr},
      {"", "empty file name"},
      {"/etc/passwd", "absolute file name"},
      {"C:/game/x.png", "drive prefix in file name"},
      {"c:x.png", "drive prefix in file name"},
      {"sheets\\x.png", "backslash in file name"},
      {std::string_view("a.png\0/x", 9), "NUL byte in file name"},
      {"..", "\"..\" in file name"},
      {"../x.png", "\"..\" in file name"},
      {"a/../../x.png", "\"..\" in file name"},
      {"a/..", "\"..\" in file name"},
  };
  for (const auto& c : cases) {
    const Status status = check_relative_name(c.name);
    if (c.error) {
      ASSERT_FALSE(status.ok()) << c.name;
      EXPECT_EQ(status.error().text, c.error) << c.name;
    } else {
      // The streamed message is evaluated only when the expectation fails, so error() is not
      // called on a successful status.
      EXPECT_TRUE(status.ok()) << c.name << ": " << status.error().text;
    }
  }
}

TEST(Paths, TextsOfPaths) {
#ifdef _WIN32
  // Windows names are UTF-16: a surrogate pair is one character, a lone surrogate U+FFFD.
  EXPECT_EQ(path_to_text(L"C:\\tmp\\caf\u00E9 \U0001F600"), "C:\\tmp\\caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(path_to_text(std::wstring{L'a', wchar_t(0xD800), L'b'}), "a\uFFFDb");
  // A text that is not UTF-8 names a path with U+FFFD in its place rather than throwing.
  EXPECT_EQ(text_to_path("Zarnh\xF6llow").native(), L"Zarnh\uFFFDllow");
#else
  EXPECT_EQ(path_to_text("/tmp/caf\xC3\xA9"), "/tmp/caf\xC3\xA9");
  EXPECT_EQ(path_to_text("/tmp/\xFF"), "/tmp/\xEF\xBF\xBD");
#endif
  EXPECT_EQ(text_to_path("a/b.png"), std::filesystem::path("a") / "b.png");
  // Two-byte and three-byte characters must survive the round trip unchanged.
  EXPECT_EQ(path_to_text(text_to_path("caf\xC3\xA9/\xE5\x8C\x97")), "caf\xC3\xA9/\xE5\x8C\x97");
}
