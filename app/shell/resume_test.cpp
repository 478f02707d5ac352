/*
 * Checks parse_resume on JSON text: a full record comes back field by field, an absent or null
 * game and unknown keys are accepted, and malformed input gives an error that does not repeat the
 * credentials. Most inputs come from record(), which puts a variable game part and extra fields
 * around a fixed window and chat.
 */
#include "shell/resume.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qlm::app {
namespace {

using testing::HasSubstr;

constexpr const char* kWindow = R"("window":{"x":-8,"y":20,"width":1280,"height":800,"maximized":false,"fullscreen":true})";

// The parts are joined as raw text, so `game` must be empty or end with a comma, while `extra`
// must be empty or begin with one.
std::string record(const std::string& game, const std::string& extra = "") {
  return std::string(R"({"from_version":"1.2.7","email":"a@b.c","password":"hunter2",)") + game + kWindow +
         R"(,"chat":[{"name":"Al","recipient":"","text":"hi","name_color":-1,"text_color":16777215,"stars":3,"age":5000}])" +
         extra + "}";
}

TEST(Resume, ReadsTheWholeRecord) {
  // The line ending sits outside the object, so this also checks that "\r\n" after the closing
  // brace is not taken for trailing data.
  const auto resume = parse_resume(
      record(R"("game":{"host":"127.0.0.1","port":2050,"game_id":-2,"key_time":-1,"key":[1,255],"char_id":12,"name":"Realm"},)") +
      "\r\n");
  ASSERT_TRUE(resume) << resume.error().text();
  EXPECT_EQ(resume->from_version, "1.2.7");
  EXPECT_EQ(resume->password, "hunter2");
  ASSERT_TRUE(resume->game);
  EXPECT_EQ(resume->game->port, 2050);
  EXPECT_EQ(resume->game->key, (std::vector<uint8_t>{1, 255}));
  EXPECT_EQ(resume->window.x, -8);
  EXPECT_TRUE(resume->window.fullscreen);
  ASSERT_EQ(resume->chat.size(), 1u);
  EXPECT_EQ(resume->chat[0].name_color, -1);
  EXPECT_EQ(resume->chat[0].age, 5000);
}

TEST(Resume, GameMayBeAbsentOrNullAndUnknownKeysAreSkipped) {
  for (const std::string& game : {std::string(), std::string(R"("game":null,)")}) {
    const auto resume = parse_resume(record(game, R"(,"later":{"a":[1,2]})"));
    ASSERT_TRUE(resume) << resume.error().text();
    EXPECT_FALSE(resume->game);
  }
}

TEST(Resume, ErrorsNameTheProblemButNeverAValue) {
  // An empty expected message matches any text, so the last two rows only require a failure: 65536
  // is one past 16 bits and 256 one past a byte.
  const std::pair<std::string, const char*> cases[] = {
      {"", "EOF"},
      {"\n", "EOF"},
      {R"({"from_version":"1","email":"a@b.c","password":"hunter2","chat":[]})", "missing field `window`"},
      {R"({"from_version":"1","email":"a@b.c","password":"hunter2"})", "missing field `window`"},
      {record("", R"(,"email":"x")"), "duplicate field `email`"},
      {record("") + " {}", "trailing"},
      {record(R"("game":{"host":"h","port":65536,"game_id":0,"key_time":0,"key":[],"char_id":0,"name":"n"},)"), ""},
      {record(R"("game":{"host":"h","port":1,"game_id":0,"key_time":0,"key":[256],"char_id":0,"name":"n"},)"), ""},
  };
  for (const auto& [line, message] : cases) {
    const auto resume = parse_resume(line);
    ASSERT_FALSE(resume) << line;
    const std::string text = resume.error().text();
    EXPECT_THAT(text, HasSubstr(message)) << line;
    EXPECT_THAT(text, testing::Not(HasSubstr("hunter2")));
    EXPECT_THAT(text, testing::Not(HasSubstr("a@b.c")));
  }
}

}  // namespace
}  // namespace qlm::app
