#pragma once
// The chat box at the bottom left of the game view: the recent lines of the session's chat log,
// word-wrapped and coloured by sender and channel, and the input line while the player types.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/text.hpp"

namespace qlm::app {

struct ChatLine;
struct FrameLayout;
struct TextEdit;
struct UiCtx;
struct UiRect;

// A sender name as the chat box drew it between its angle brackets, in window pixels; a press
// on it on the next frame opens the player menu or a whisper.
struct ChatNameRegion {
  std::string name;
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ChatNameRegion&) const = default;
};

// The box's measures for one window size.
struct ChatBoxMetrics {
  float s = 1;            // the UI scale
  float font_px = 14;     // text size
  float line_h = 18;      // line height
  size_t lines = 3;       // how many lines the box shows
  float width = 120;      // wrap width of the lines and width of the input's text
  float star_indent = 0;  // room left for the star badge on a message's first line
  float badge_scale = 1;
};
ChatBoxMetrics chat_box_metrics(const FrameLayout& layout);

// The input line's box while the input is open, in window pixels.
UiRect chat_input_box(const FrameLayout& layout);

// Lines older than this are hidden while the box fades (input closed, not scrolled).
inline constexpr int32_t kChatFadeMs = 30000;

// The coloured pieces of one message before wrapping: an optional "To: ", the shown name in angle
// brackets and the text. `own_name` is the player's name (for whispers the player sent).
std::vector<ColouredText> chat_line_runs(const ChatLine& line, std::string_view own_name);

// The note over a scrolled-back box.
std::string newer_lines_note(size_t hidden);

// One wrapped line of the box: its runs, and the sender's stars on a message's first line.
struct ChatDisplayLine {
  std::vector<ColouredText> runs;
  bool badge = false;
  int32_t stars = -1;
};
struct ChatDisplay {
  std::vector<ChatDisplayLine> lines;  // bottom line first, at most `lines` of the metrics
  size_t hidden_below = 0;             // newer lines scrolled out of view
};

// What the box shows of the log this frame.
struct ChatBoxState {
  std::span<const ChatLine> log;
  std::string_view own_name;
  const TextEdit* input = nullptr;  // the open input line; none while it is closed
  std::optional<uint32_t> scroll;   // lines scrolled back from the newest
  uint32_t now_ms = 0;
};

// Walks the log from the newest line until enough lines are wrapped (stopping at the first line
// past the fade cutoff while fading), then drops the lines scrolled out below.
ChatDisplay chat_display_lines(UiCtx& ui, const ChatBoxMetrics& metrics, const ChatBoxState& state);

// Draws the input line (while open) and the lines; returns the clickable sender names it drew.
std::vector<ChatNameRegion> draw_chat_panel(UiCtx& ui, const FrameLayout& layout, const ChatBoxState& state);

}  // namespace qlm::app
