// The hand-over record: its exact line, the strict reader's errors, the capped read of standard
// input, the chat ages and the new command line.

#include "update/resume.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/details/os.h>  // SPDLOG_EOL: log lines end in CRLF on Windows
#include <spdlog/sinks/ostream_sink.h>

#include <cstdio>
#include <sstream>

#include "base/log.hpp"
#include "release/version.hpp"

namespace qlm::app {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// Has no comma at either end: the text before it in record() brings its own, and the chat part
// starts with one.
constexpr const char* kWindow =
    R"("window":{"x":-8,"y":20,"width":1280,"height":800,"maximized":false,"fullscreen":true})";

// `game` is empty or a whole member with its trailing comma; `extra` starts with a comma because
// it follows the chat. The expected error columns count the bytes of these texts, so a longer or
// shorter value here shifts them.
std::string record(const std::string& game, const std::string& extra = "") {
  return std::string(R"({"from_version":"1.2.7","email":"a@b.c","password":"hunter2",)") + game + kWindow +
         R"(,"chat":[{"name":"Al","recipient":"","text":"hi","name_color":-1,"text_color":16777215,"stars":3,"age":5000}])" +
         extra + "}";
}

std::string with_game(const std::string& fields) { return record(R"("game":{)" + fields + "},"); }

// Sends the log into `out` for the length of a scope. The destructor's body runs while `out` still
// exists, so logging is set up anew without this sink before its stream goes.
struct LogCapture {
  std::ostringstream out;
  LogCapture() {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    sink->set_pattern("%v");
    base::init_logging({"info", "never", sink});
  }
  ~LogCapture() { base::init_logging({"off", "never", nullptr}); }
};

TEST(ResumeLine, AMenuHandOverWithoutAnAccountWritesTheExactLine) {
  Resume menu;
  // The version comes from the build while the expected line spells out 1.2.8, so the two have to
  // be changed together.
  menu.from_version = std::string(release::client_version());
  menu.window = {10, 20, 1280, 800, false, false};
  EXPECT_EQ(
      resume_line(menu),
      R"({"from_version":"1.2.8","email":"","password":"","game":null,)"
      R"("window":{"x":10,"y":20,"width":1280,"height":800,"maximized":false,"fullscreen":false},"chat":[]})"
      "\n");
}

TEST(ResumeLine, AFullRecordReadsBackAndEscapesOnlyWhatJsonRequires) {
  Resume full;
  full.from_version = "1.2.8";
  full.email = "ä@b.c";
  full.password = "p\"w\\\x01\b\t\n\f\r€";
  full.game = ResumeGame{"10.0.0.2", 65535, -2, -1, {0, 7, 255}, 12, "The Hollow"};
  // The width is the largest 32-bit unsigned value, which a reader going through a signed 32-bit
  // number would lose.
  full.window = {-1920, -8, 4294967295u, 1, true, true};
  full.chat = {{"*Error*", "", "x", -1, 0x00FFFFFF, -1, 5000}, {"Al", "Me", "psst", 0, 0, 3, -4700}};
  const std::string line = resume_line(full);
  EXPECT_THAT(line, HasSubstr(R"("password":"p\"w\\\u0001\b\t\n\f\r€")"));
  EXPECT_THAT(line, HasSubstr(R"("key":[0,7,255])"));
  // find gives the first space, and the one inside "The Hollow" stands 3 bytes after its T. A
  // space between earlier tokens would be found before it.
  EXPECT_EQ(line.find(' '), line.find("The Hollow") + 3) << "no white space between tokens";
  EXPECT_EQ(line.back(), '\n');
  // The password holds a line feed as well. It must be escaped, since read_resume ends the record
  // at the first raw one.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  const auto read = parse_resume(line);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(*read, full);
}

TEST(ResumeReader, ReadsTheWholeRecord) {
  // The "\r\n" after the closing brace checks that white space behind the value is accepted.
  const auto resume = parse_resume(
      record(
          R"("game":{"host":"127.0.0.1","port":2050,"game_id":-2,"key_time":-1,"key":[1,255],"char_id":12,"name":"Realm"},)") +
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

TEST(ResumeReader, GameMayBeAbsentOrNullAndUnknownKeysAreSkipped) {
  // An absent key and a null must give the same result. The extra "later" key holds nested values,
  // so skipping it means passing over a whole object.
  for (const std::string& game : {std::string(), std::string(R"("game":null,)")}) {
    const auto resume = parse_resume(record(game, R"(,"later":{"a":[1,2]})"));
    ASSERT_TRUE(resume) << resume.error().text();
    EXPECT_FALSE(resume->game);
  }
}

TEST(ResumeReader, ErrorsNameTheFieldAndThePositionButNeverAValue) {
  // Written out by hand because kWindow has a fixed, valid width.
  const std::string window_width_minus_one =
      std::string(
          R"({"from_version":"1","email":"a@b.c","password":"hunter2","window":{"x":0,"y":0,"width":-1,)") +
      R"("height":1,"maximized":false,"fullscreen":false},"chat":[]})";
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\n", "EOF while parsing a value at line 2 column 0"},
      {R"({"from_version":"1","email":"a@b.c","password":"hunter2","chat":[]})",
       "missing field `window` at line 1 column 67"},
      {R"({"from_version":"1","email":"a@b.c","password":"hunter2"})",
       "missing field `window` at line 1 column 57"},
      {record("", R"(,"email":"x")"), "duplicate field `email` at line 1 column 264"},
      {record("") + " {}", "trailing characters at line 1 column 259"},
      {with_game(R"("host":"h","port":65536,"game_id":0,"key_time":0,"key":[],"char_id":0,"name":"n")"),
       "invalid value: integer `65536`, expected u16 at line 1 column 92"},
      {with_game(R"("host":"h","port":1,"game_id":0,"key_time":0,"key":[256],"char_id":0,"name":"n")"),
       "invalid value: integer `256`, expected u8 at line 1 column 124"},
      {window_width_minus_one, "invalid value: integer `-1`, expected u32 at line 1 column 89"},
      {with_game(R"("host":7)"), "invalid type: integer `7`, expected a string at line 1 column 77"},
      {R"({"from_version":"1","email":"a@b.c","password":"hunter2","window":[],"chat":[]})",
       "invalid length 0, expected struct WindowState with 6 elements at line 1 column 68"},
      {R"({"from_version":"1","email":"a@b.c","password":"hunter2","window":true,"chat":[]})",
       "invalid type: boolean `true`, expected struct WindowState at line 1 column 70"},
      {record("").replace(record("").find(R"("chat":[)"), 8, R"("chat":{)"), "expected a sequence"},
  };
  for (const auto& [line, message] : cases) {
    const auto resume = parse_resume(line);
    ASSERT_FALSE(resume) << line;
    const std::string text = resume.error().text();
    EXPECT_THAT(text, HasSubstr(message)) << line;
    EXPECT_THAT(text, Not(HasSubstr("hunter2")));
    EXPECT_THAT(text, Not(HasSubstr("a@b.c")));
  }
}

// A password of bytes that no error text is made of: not one of them shows up in any error.
TEST(ResumeReader, NoErrorTextHoldsAByteOfThePassword) {
  // All of these bytes are 0x80 or above and the rest of the line is ASCII, so such a byte in an
  // error can only come from the password.
  const std::string password = "\xE2\x82\xAC\xC3\xBF\xF0\x9F\x94\x91";
  const std::string good =
      R"({"from_version":"1","email":"a@b.c","password":")" + password +
      R"(","window":{"x":0,"y":0,"width":1,"height":1,"maximized":false,"fullscreen":false},"chat":[]})";
  ASSERT_TRUE(parse_resume(good));
  // Breaks the line at each byte, also in the middle of a password character: once cut short, once
  // with a stray brace put in.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    for (const std::string& line : {good.substr(0, cut), good.substr(0, cut) + "}" + good.substr(cut)}) {
      const auto resume = parse_resume(line);
      // A brace that lands inside a text value leaves the line valid, so there is no error to look
      // at.
      if (resume) continue;
      // Where char is signed, a byte such as 0xE2 is negative and would pass the comparison
      // without the cast.
      for (const char c : resume.error().text()) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << line;
    }
  }
}

TEST(ResumeChatAge, AnAgeCarriesHowOldALineIsAcrossTheTwoClocks) {
  EXPECT_EQ(chat_age(6000, 1000), 5000);
  // The new clock may have run for less time than the line is old, so a time below zero is a
  // proper result.
  EXPECT_EQ(chat_time_from_age(300, 5000), -4700);
  // Both wrap at 32 bits instead of overflowing.
  EXPECT_EQ(chat_age(INT32_MIN, 1), INT32_MAX);
  EXPECT_EQ(chat_time_from_age(INT32_MIN, 1), INT32_MAX);
}

// A real stream for read_resume. tmpfile opens in binary mode, so line ends stay as written and
// positions count bytes; the file is deleted when it is closed.
struct StdinFile {
  std::FILE* file = std::tmpfile();
  explicit StdinFile(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Goes back to the start, and is also the repositioning that C requires between writing to a
    // stream and reading from it.
    std::rewind(file);
  }
  ~StdinFile() { std::fclose(file); }
};

TEST(ResumeInput, ReadsOneLineAndLeavesTheRestUnread) {
  LogCapture log;
  // The carriage return belongs to the line and passes as white space; the line feed ends it.
  StdinFile in(record("") + "\r\nmore input\n");
  const std::optional<Resume> resume = read_resume(in.file);
  ASSERT_TRUE(resume);
  EXPECT_EQ(resume->email, "a@b.c");
  char rest[16] = {};
  // Reading through the same FILE shows that read_resume took nothing past the first line feed.
  ASSERT_TRUE(std::fgets(rest, sizeof rest, in.file));
  EXPECT_STREQ(rest, "more input\n");
  EXPECT_EQ(log.out.str(), "");
}

TEST(ResumeInput, ABrokenLineWarnsAndInvalidUtf8IsSilent) {
  {
    LogCapture log;
    StdinFile in(R"({"from_version":"1","email":"a@b.c","password":"hunter2","chat":[]})"
                 "\n");
    EXPECT_FALSE(read_resume(in.file));
    // Only the end is compared, which leaves open what the log puts before the level.
    EXPECT_THAT(
        log.out.str(),
        EndsWith(
            std::string(" warning quillmoor::update: --resume: missing field `window` at line 1 column 67") +
            SPDLOG_EOL));
    const std::string logged = log.out.str();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1);
  }
  {
    LogCapture log;
    // 0xFF occurs in no valid UTF-8. The record is sound otherwise, so it is the check ahead of
    // the parser that refuses it, and that one logs nothing.
    StdinFile in(record("").replace(record("").find("hunter2"), 7,
                                    "hunt\xFF"
                                    "r2"));
    EXPECT_FALSE(read_resume(in.file));
    EXPECT_EQ(log.out.str(), "");
  }
}

TEST(ResumeInput, TheReadStopsAtTheLimit) {
  LogCapture log;
  // An unknown key would be skipped, so this record fails for its length alone.
  const std::string line = record("", R"(,"pad":")" + std::string(kResumeLineLimit, 'x') + "\"") + "\n";
  StdinFile in(line);
  EXPECT_FALSE(read_resume(in.file));
  EXPECT_THAT(
      log.out.str(),
      EndsWith(std::string(" warning quillmoor::update: --resume: the record is longer than 16777216 bytes") +
               SPDLOG_EOL));
  // The extra byte is the one that showed the line to be too long: it was read but not stored.
  EXPECT_EQ(std::ftell(in.file), static_cast<long>(kResumeLineLimit) + 1) << "the rest is not read";
}

TEST(HandOverArguments, OnlyResumeAndTheFirstAccountPairGoAcross) {
  using Args = std::vector<std::string>;
  // A last "--account" has no value to pass on, a second pair is dropped, and "--account=x" is a
  // single argument that does not match. A "--resume" already given does not appear twice.
  const std::pair<Args, Args> cases[] = {
      {{"zarnhollow"}, {"--resume"}},
      {{"zarnhollow", "--account", "https://a.example", "--no-update"},
       {"--resume", "--account", "https://a.example"}},
      {{"zarnhollow", "--no-update", "--account"}, {"--resume"}},
      {{"zarnhollow", "--account", "a", "--account", "b"}, {"--resume", "--account", "a"}},
      {{"zarnhollow", "--resume", "--size", "800x600", "--account=x"}, {"--resume"}},
  };
  for (const auto& [args, passed] : cases) EXPECT_EQ(hand_over_arguments(args), passed) << args.size();
}

}  // namespace
}  // namespace qlm::app
