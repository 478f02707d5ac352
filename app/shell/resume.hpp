#pragma once
// The hand-over record that a newly installed version receives on its standard input when it is
// started with --resume: the account, the game to re-enter, the window placement and the chat.

#include "base/json.hpp"
#include "base/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::app {

struct ResumeGame {
  std::string host;
  uint16_t port = 0;
  int32_t game_id = 0;
  int32_t key_time = 0;
  std::vector<uint8_t> key;
  int32_t char_id = 0;
  std::string name;
};

struct ResumeChat {
  std::string name;
  std::string recipient;
  std::string text;
  int32_t name_color = 0;
  int32_t text_color = 0;
  int32_t stars = 0;
  int32_t age = 0;  // ms since the line was added in the old process
};

// Window placement in physical pixels: the outer position and the inner size.
struct WindowState {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool maximized = false;
  bool fullscreen = false;
};

struct Resume {
  std::string from_version;
  std::string email;
  std::string password;
  std::optional<ResumeGame> game;
  WindowState window;
  std::vector<ResumeChat> chat;
};

// One JSON value of the record, white space around it allowed. The error's text names what was
// wrong and where, never a value of the line.
base::Result<Resume, base::json::JsonError> parse_resume(std::string_view line);

}  // namespace qlm::app
