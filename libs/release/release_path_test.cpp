/*
 * Lists names that check_release_path must accept or refuse, then checks which names file_identity
 * treats as one file. Refused names come in two groups: those that could leave the install folder
 * or have a second spelling, and those that Windows can't store as written. Both matching modes
 * are passed explicitly, so the results don't depend on the host.
 */
#include "release/release_path.hpp"

#include <gtest/gtest.h>

using namespace qlm::release;

TEST(ReleasePath, AcceptsPlainRelativeNames) {
  // Dots at the start or inside a segment are fine; only a whole "." or ".." and a trailing dot
  // are refused.
  for (const char* path : {"zarnhollow", "assets/manifest.json", "assets/sprites/a b.png", "..a/b..c",
                           ".hidden", "a.old-1", "\xc3\xa9t\xc3\xa9/x"}) {
    EXPECT_TRUE(check_release_path(path)) << path;
  }
}

TEST(ReleasePath, RefusesNamesThatCouldLeaveTheFolder) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL inside "a\0b"; as a plain C string it would end after "a" and be
  // accepted.
  for (const std::string& path : {""s, "/tmp/x"s, "//server/x"s, "C:x"s, "c:/x"s, "..\\x"s, "a\\b"s, "../x"s,
                                  "a/../../x"s, "a/.."s, ".."s, "./a"s, "a/./b"s, "a//b"s, "a/"s, "a\0b"s}) {
    EXPECT_FALSE(check_release_path(path)) << path;
  }
}

TEST(ReleasePath, RefusesNamesThatWindowsStoresUnderAnotherName) {
  for (const char* path : {"a.", "assets/x.png.", "..a/b..", "a /b", "assets/x ", "a:b", "assets/x.png:stream", "a?b",
                           "a*", "a|b", "a<b", "a>b", "a\"b", "a\tb", "a\x7f", "CON", "assets/nul.png",
                           "aux.tar.gz", "Com1", "lpt9.txt", "COM\xC2\xB9", "nul .txt", "conin$"}) {
    EXPECT_FALSE(check_release_path(path)) << path;
  }
  // Near misses are ordinary names.
  for (const char* path : {"CONSOLE", "com10", "lpt", "nul_x", "a.b", "x.con", "a b"}) {
    // "com10" has two digits after the port's name, and "x.con" has the device name after the dot,
    // where it doesn't count.
    EXPECT_TRUE(check_release_path(path)) << path;
  }
}

TEST(ReleasePath, IdentityFollowsTheFileSystemsComparison) {
  EXPECT_NE(file_identity("assets/A.png", NameMatching::exact), file_identity("assets/a.png", NameMatching::exact));
  EXPECT_EQ(file_identity("assets/A.png", NameMatching::case_blind),
            file_identity("assets/a.png", NameMatching::case_blind));
  // Both sides mix the cases of an accented letter, so folding ASCII letters alone would not make
  // them equal.
  EXPECT_EQ(file_identity("\xC3\x89t\xC3\xA9", NameMatching::case_blind),
            file_identity("\xC3\xA9T\xC3\x89", NameMatching::case_blind));
  EXPECT_NE(file_identity("a/b", NameMatching::case_blind), file_identity("a/c", NameMatching::case_blind));
}
