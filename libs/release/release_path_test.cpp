#include "release/release_path.hpp"

#include <gtest/gtest.h>

using namespace qlm::release;

TEST(ReleasePath, AcceptsPlainRelativeNames) {
  for (const char* path : {"zarnhollow", "assets/manifest.json", "assets/sprites/a b.png", "..a/b..",
                           ".hidden", "a.old-1", "\xc3\xa9t\xc3\xa9/x"}) {
    EXPECT_TRUE(check_release_path(path)) << path;
  }
}

TEST(ReleasePath, RefusesNamesThatCouldLeaveTheFolder) {
  using namespace std::string_literals;
  for (const std::string& path : {""s, "/tmp/x"s, "//server/x"s, "C:x"s, "c:/x"s, "..\\x"s, "a\\b"s, "../x"s,
                                  "a/../../x"s, "a/.."s, ".."s, "./a"s, "a/./b"s, "a//b"s, "a/"s, "a\0b"s}) {
    EXPECT_FALSE(check_release_path(path)) << path;
  }
}
