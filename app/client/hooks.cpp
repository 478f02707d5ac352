/*
 * Turns the process's arguments into the values that the test hooks and the --shot and --size
 * options run on. Most readers find their value with arg_value_after, cut it at its separators and
 * hand the pieces to the decimal parsers; --hold walks the arguments itself because it may be
 * given several times. A malformed entry in a list is skipped and the rest still count, while a
 * malformed single value gives none or a default. Nothing is kept between calls: the two parsers
 * that return one entry at a time hold their place in the caller's variable.
 */
#include "client/hooks.hpp"

#include "base/decimal.hpp"
#include "base/unicode.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace qlm::app {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// (before, after) around the first `separator`, or none without one.
std::optional<std::pair<std::string_view, std::string_view>> split_first(std::string_view text,
                                                                         std::string_view separator) {
  const size_t at = text.find(separator);
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + separator.size())};
}

// There is at least one part, and empty ones are kept: "a;;b" cut at ";" gives "a", "" and "b".
// The separator must not be empty, since the loop would then never advance.
std::vector<std::string_view> split_all(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = text.find(separator);
    // Without a further separator `at` is npos and substr takes the whole rest, so the last part
    // is stored before the return.
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + separator.size());
  }
}

std::optional<Point2d> parse_point(std::string_view text, bool trim) {
  const auto halves = split_first(text, ",");
  if (!halves) return std::nullopt;
  auto [x_text, y_text] = *halves;
  if (trim) {
    x_text = base::trim_white_space(x_text);
    y_text = base::trim_white_space(y_text);
  }
  const auto x = parse_decimal_f64(x_text), y = parse_decimal_f64(y_text);
  if (!x || !y) return std::nullopt;
  return Point2d{*x, *y};
}

}  // namespace

// Only the first occurrence counts, and the next argument is its value whatever it looks like,
// even another option's name. A name that comes last has no value.
std::optional<std::string_view> arg_value_after(Args args, std::string_view name) {
  const auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return std::string_view(*(it + 1));
}

bool has_arg(Args args, std::string_view name) {
  return std::find(args.begin(), args.end(), name) != args.end();
}

std::optional<Point2d> next_walk_to_point(std::string_view piece) { return parse_point(piece, true); }

std::vector<Point2d> parse_walk_to(Args args) {
  std::vector<Point2d> points;
  const auto value = arg_value_after(args, "--walk-to");
  if (!value) return points;
  for (std::string_view piece : split_all(*value, ";")) {
    if (const auto point = next_walk_to_point(piece)) points.push_back(*point);
  }
  return points;
}

// Names match exactly, in lower case. "f" stands for firing, so the F key itself is reached as
// "hp".
std::optional<KeyIndex> hold_key_by_name(std::string_view name) {
  static constexpr std::pair<std::string_view, KeyIndex> kNames[] = {
      {"0", key::Digit0},  {"1", key::Digit1},  {"2", key::Digit2}, {"3", key::Digit3}, {"4", key::Digit4},
      {"5", key::Digit5},  {"6", key::Digit6},  {"7", key::Digit7}, {"8", key::Digit8}, {"a", key::KeyA},
      {"d", key::KeyD},    {"e", key::KeyE},    {"o", key::KeyO},   {"q", key::KeyQ},   {"r", key::KeyR},
      {"s", key::KeyS},    {"w", key::KeyW},    {"hp", key::KeyF},  {"mp", key::KeyV},  {"space", key::Space},
      {"f", kHoldFireKey}, {"-", kHoldWaitKey},
  };
  for (const auto& [text, code] : kNames) {
    if (text == name) return code;
  }
  return std::nullopt;
}

// Returns the next well-formed step and leaves `cursor` behind it. With {"app", "--hold", "w:500",
// "--hold", "-:200"} the calls leave it at 3, then 5, and the third returns none. Malformed steps
// are passed over here, because the caller's loop takes none as the end.
std::optional<HoldStep> parse_hold_option(Args args, size_t& cursor) {
  while (cursor < args.size()) {
    const size_t at = cursor++;
    if (args[at] != "--hold" || at + 1 >= args.size()) continue;
    // Steps over the value too, so that it is not itself examined as an option.
    cursor = at + 2;
    const auto parts = split_first(args[at + 1], ":");
    if (!parts) continue;
    const auto key = hold_key_by_name(parts->first);
    const auto duration = parse_decimal_i32(parts->second);
    if (key && duration) return HoldStep{*key, *duration};
  }
  return std::nullopt;
}

std::vector<HoldStep> parse_hold_steps(Args args) {
  std::vector<HoldStep> steps;
  size_t cursor = 0;
  while (const auto step = parse_hold_option(args, cursor)) steps.push_back(*step);
  return steps;
}

std::vector<std::string> parse_say_option(Args args) {
  std::vector<std::string> lines;
  const auto value = arg_value_after(args, "--say");
  if (!value) return lines;
  // The double separator lets a line contain a single semicolon: "hi; there;;bye" is two lines.
  for (std::string_view piece : split_all(*value, ";;")) {
    piece = base::trim_white_space(piece);
    if (!piece.empty()) lines.emplace_back(piece);
  }
  return lines;
}

std::optional<Point2d> parse_mouse_option(Args args) {
  const auto value = arg_value_after(args, "--mouse");
  return value ? parse_point(*value, false) : std::nullopt;
}

std::optional<MouseScriptEvent> parse_mouse_script_entry(std::string_view script, size_t& pos) {
  // `pos` may equal the size, which yields one empty piece that is skipped; after the last piece
  // it is size + 1, which ends this loop and later calls.
  while (pos <= script.size()) {
    // npos is the largest size_t, so the minimum turns a missing ";" into the script's end.
    const size_t end = std::min(script.find(';', pos), script.size());
    const std::string_view piece = base::trim_white_space(script.substr(pos, end - pos));
    pos = end + 1;
    const auto at = split_first(piece, "@");
    if (!at) continue;
    const auto colon = split_first(at->second, ":");
    if (!colon) continue;
    MouseScriptEvent event;
    if (at->first == "down") {
      event.kind = MouseScriptEvent::Kind::Down;
    } else if (at->first == "up") {
      event.kind = MouseScriptEvent::Kind::Up;
    } else if (at->first == "move") {
      event.kind = MouseScriptEvent::Kind::Move;
    } else {
      continue;
    }
    const auto time = parse_decimal_i32(colon->first);
    const auto point = parse_point(colon->second, false);
    if (!time || !point) continue;
    event.time_ms = *time;
    event.x = point->x;
    event.y = point->y;
    return event;
  }
  return std::nullopt;
}

std::vector<MouseScriptEvent> load_mouse_script(Args args) {
  std::vector<MouseScriptEvent> events;
  const auto value = arg_value_after(args, "--mouse-script");
  if (!value) return events;
  size_t pos = 0;
  while (const auto event = parse_mouse_script_entry(*value, pos)) events.push_back(*event);
  // Entries may be written in any order; the stable sort keeps those with equal times as written,
  // so a move listed before a press at the same time still comes first.
  std::stable_sort(events.begin(), events.end(), [](const MouseScriptEvent& a, const MouseScriptEvent& b) {
    return a.time_ms < b.time_ms;
  });
  return events;
}

AimHook parse_aim_option(Args args) {
  const auto value = arg_value_after(args, "--aim");
  if (!value) return {};
  if (*value == "auto") return {AimHook::Mode::Auto, 0};
  const auto degrees = parse_decimal_f64(*value);
  // The angle is given in degrees and kept in radians: "90" becomes about 1.571. Unreadable text
  // still fixes the aim, at 0.
  return {AimHook::Mode::Fixed, degrees ? *degrees * kRadiansPerDegree : 0};
}

std::optional<uint8_t> parse_effect_option(Args args) {
  const auto value = arg_value_after(args, "--effect");
  return value ? parse_decimal_u8(*value) : std::nullopt;
}

std::optional<std::string> parse_shot_option(Args args) {
  const auto value = arg_value_after(args, "--shot");
  if (!value) return std::nullopt;
  return std::string(*value);
}

float parse_shot_after_option(Args args) {
  constexpr float kDefault = 5;
  // --shot-after counts only together with --shot; otherwise, or when its number is missing or
  // unreadable, the default of 5 holds.
  if (!parse_shot_option(args)) return kDefault;
  const auto value = arg_value_after(args, "--shot-after");
  const auto seconds = value ? parse_decimal_f32(*value) : std::nullopt;
  return seconds.value_or(kDefault);
}

std::optional<std::pair<uint32_t, uint32_t>> parse_size_option(Args args) {
  const auto value = arg_value_after(args, "--size");
  if (!value) return std::nullopt;
  const auto halves = split_first(*value, "x");
  if (!halves) return std::nullopt;
  const auto width = parse_decimal_u32(halves->first), height = parse_decimal_u32(halves->second);
  // Both numbers must parse: "1280x800" gives {1280, 800}, "1280x" gives none.
  if (!width || !height) return std::nullopt;
  return std::pair{*width, *height};
}

}  // namespace qlm::app
