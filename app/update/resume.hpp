#pragma once
// The hand-over record: what a running client gives the newly installed version on its standard
// input when it starts it with --resume: the account, the game to re-enter, the window placement
// and the chat. One line of compact JSON and a line feed.

#include "base/json.hpp"
#include "base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::app {

// The destination of the portal that triggered the hand-over.
struct ResumeGame {
  std::string host;
  uint16_t port = 0;
  int32_t game_id = 0;
  int32_t key_time = 0;
  std::vector<uint8_t> key;
  int32_t char_id = 0;
  std::string name;
  bool operator==(const ResumeGame&) const = default;
};

struct ResumeChat {
  std::string name;
  std::string recipient;
  std::string text;
  int32_t name_color = 0;  // the line's 32 colour bits, as a signed number
  int32_t text_color = 0;
  int32_t stars = 0;
  int32_t age = 0;  // ms between the line's arrival and the writing of the record
  bool operator==(const ResumeChat&) const = default;
};

// Window placement in physical pixels: the outer position and the inner size.
struct WindowState {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool maximized = false;
  bool fullscreen = false;
  bool operator==(const WindowState&) const = default;
};

struct Resume {
  std::string from_version;
  std::string email;  // empty: no account
  std::string password;
  std::optional<ResumeGame> game;
  WindowState window;
  std::vector<ResumeChat> chat;
  bool operator==(const Resume&) const = default;
};

// The longest line the new version reads; a longer one is refused like a broken one.
inline constexpr size_t kResumeLineLimit = size_t{16} << 20;

// One JSON value of the record, white space around it allowed. The error's text names what was
// wrong and where, never a text value of the line.
base::Result<Resume, base::json::JsonError> parse_resume(std::string_view line);

// The record's line: compact JSON, keys in record order, then one line feed.
std::string resume_line(const Resume& resume);

// Reads the record from `in` (standard input when started with --resume): one line up to its
// line feed or the end of input, at most kResumeLineLimit bytes. A read error or bytes that are
// not UTF-8 give none silently; a line that cannot be read as the record gives none after the
// warning "--resume: {}". Nothing of the line reaches the log.
std::optional<Resume> read_resume(std::FILE* in);

// A chat line's age at `now` and, in the new process, its time again: both wrap at 32 bits.
int32_t chat_age(int32_t now, int32_t time);
int32_t chat_time_from_age(int32_t now, int32_t age);

// The command line of the new version after its program name: "--resume", then "--account" and
// its value when the running process was given them (the first such pair; nothing else is passed
// on). `args` is the running process's command line, program name first.
std::vector<std::string> hand_over_arguments(std::span<const std::string> args);

}  // namespace qlm::app
