#pragma once
// The command-line test hooks: options that script and measure a run without a person at the
// keyboard. No hook is ever an error: a malformed value gives the hook's default, silently.
//
// Every reader takes the whole argument list, program name included. A value-taking hook uses its
// first occurrence and takes the next argument as its value whatever it is (also "--bench");
// only --hold uses every occurrence.

#include "base/decimal_text.hpp"
#include "keys/key_index.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qlm::app {

using Args = std::span<const std::string>;

// A position in window pixels or in world squares, as the field holding it says.
struct Point2d {
  double x = 0;
  double y = 0;
  bool operator==(const Point2d&) const = default;
};

struct AimHook {
  enum class Mode : uint8_t { Auto, Fixed };
  Mode mode = Mode::Fixed;
  double angle = 0;  // radians; used only when fixed
  bool operator==(const AimHook&) const = default;
};

struct HoldStep {
  KeyIndex key = KEY_NONE;
  int32_t duration_ms = 0;
  bool operator==(const HoldStep&) const = default;
};

// The --hold key that only the frame driver's fire input uses (F23), and the one that only waits (F24).
inline constexpr KeyIndex kHoldFireKey = key::F23;
inline constexpr KeyIndex kHoldWaitKey = key::F24;

struct MouseScriptEvent {
  enum class Kind : uint8_t { Down = 0, Up = 1, Move = 2 };
  int32_t time_ms = 0;  // after the script clock starts
  Kind kind = Kind::Move;
  double x = 0;  // physical window pixels
  double y = 0;
  bool operator==(const MouseScriptEvent&) const = default;
};

// Number readers of the hooks.
using base::parse_decimal_f32;
using base::parse_decimal_f64;
using base::parse_decimal_i32;
using base::parse_decimal_u32;
using base::parse_decimal_u8;

// The argument right after the first one equal to `name`; none when there is none or it is last.
std::optional<std::string_view> arg_value_after(Args args, std::string_view name);
// Whether any argument, option values included, equals `name`.
bool has_arg(Args args, std::string_view name);

// --walk-to: points "x,y" separated by ";", each half trimmed; bad points left out.
std::vector<Point2d> parse_walk_to(Args args);
// One piece of --walk-to as a point, or none.
std::optional<Point2d> next_walk_to_point(std::string_view piece);

// --hold: the next valid step from argument `cursor` on, which moves past the option's value;
// none at the end of the list.
std::optional<HoldStep> parse_hold_option(Args args, size_t& cursor);
std::vector<HoldStep> parse_hold_steps(Args args);
// The key of a --hold key name ("w", "space", "hp", "f", "-", ...), or none.
std::optional<KeyIndex> hold_key_by_name(std::string_view name);

// --say: lines separated by ";;", trimmed, empty ones dropped.
std::vector<std::string> parse_say_option(Args args);

// --mouse: "X,Y" with untrimmed decimal numbers.
std::optional<Point2d> parse_mouse_option(Args args);

// --mouse-script: the next valid entry "kind@time:x,y" of `script` from byte `pos` on (entries
// separated by ";", trimmed); `pos` moves past it. None at the end.
std::optional<MouseScriptEvent> parse_mouse_script_entry(std::string_view script, size_t& pos);
// Every valid entry of --mouse-script, sorted by time; equal times keep their order.
std::vector<MouseScriptEvent> load_mouse_script(Args args);

// --aim: "auto", or degrees as a fixed angle in radians; anything else fixed 0.
AimHook parse_aim_option(Args args);
// --effect: 0 to 255.
std::optional<uint8_t> parse_effect_option(Args args);
// --shot and --shot-after (read only with a --shot value; 5 s by default).
std::optional<std::string> parse_shot_option(Args args);
float parse_shot_after_option(Args args);
// --size: "WxH" in physical pixels; none gives the default size.
std::optional<std::pair<uint32_t, uint32_t>> parse_size_option(Args args);

}  // namespace qlm::app
