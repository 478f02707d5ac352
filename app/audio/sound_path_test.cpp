/*
 * Tests the path check from both sides, with paths that must pass and near misses that must fail,
 * and the exact text of one joined address.
 */
#include "audio/sound_path.hpp"

#include <gtest/gtest.h>

namespace qlm::app {
namespace {

TEST(SoundPath, OnlyPlainSegmentsAreSafe) {
  for (const char* path : {"sfx/button_click", "music/nexus", "sfx/monster/default-hit", "a", "A_9-z"})
    EXPECT_TRUE(is_safe_sound_path(path)) << path;
  for (const char* path : {"", "/", "sfx/", "/sfx", "sfx//a", "sfx/..", "sfx/a.b", "sfx/a b", "sfx/%41",
                           "sfx/a?b", "sfx/a#b", "sfx\\a", "sfx/\xc3\xa4"})
    EXPECT_FALSE(is_safe_sound_path(path)) << path;
  // The length 7 keeps the NUL inside the view; as a C string it would end at "sfx/a" and pass.
  EXPECT_FALSE(is_safe_sound_path(std::string_view("sfx/a\0b", 7)));
}

TEST(SoundPath, TheAddressIsTheBaseAPathAndTheExtension) {
  EXPECT_EQ(sound_address("http://127.0.0.1:8080/api", "sfx/button_click"),
            "http://127.0.0.1:8080/api/sfx/button_click.mp3");
}

}  // namespace
}  // namespace qlm::app
