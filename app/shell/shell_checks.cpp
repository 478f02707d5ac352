/*
 * Feeds input to the resume parser and the test-hook option parsers and checks properties that
 * must hold whatever the input is. Both checks return none when all is well and otherwise a text
 * naming the broken property. A resume line the parser refuses is no failure in itself.
 */
#include "shell/shell_checks.hpp"

#include "base/unicode.hpp"
#include "client/hooks.hpp"
#include "update/resume.hpp"

#include <algorithm>

namespace qlm::app {

namespace {

// The password's value in the line: after the first "password":" up to the next quote, when it is
// plain printable ASCII (so that another such value cannot change how the line reads).
std::optional<std::pair<size_t, size_t>> password_span(std::string_view line) {
  constexpr std::string_view key = "\"password\":\"";
  const size_t at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t start = at + key.size();
  const size_t end = line.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  for (size_t i = start; i < end; ++i) {
    // A backslash is refused because an escaped quote would end the span too early. Bytes above
    // 0x7F fail one of the two range tests whether char is signed or not.
    if (line[i] < 0x20 || line[i] > 0x7E || line[i] == '\\') return std::nullopt;
  }
  return std::pair{start, end};
}

}  // namespace

// An error text must not depend on the password in the line. The line is parsed again with another
// password of the same length, and both error texts must be equal.
std::optional<std::string> check_resume_line(std::string_view line) {
  const auto resume = parse_resume(line);
  if (resume) return std::nullopt;
  const std::string text = resume.error().text();
  if (text.empty()) return "a resume error without a text";
  const auto span = password_span(line);
  if (!span) return std::nullopt;
  std::string other(line);
  // Every character changes and the length stays: "q1q" becomes "zqz".
  for (size_t i = span->first; i < span->second; ++i) other[i] = other[i] == 'q' ? 'z' : 'q';
  const auto again = parse_resume(other);
  if (again || again.error().text() != text) return "the resume error depends on the password: " + text;
  return std::nullopt;
}

std::optional<std::string> check_test_hooks(std::span<const std::string> args) {
  const auto script = load_mouse_script(args);
  // Events with equal times count as sorted.
  if (!std::is_sorted(script.begin(), script.end(),
                      [](const MouseScriptEvent& a, const MouseScriptEvent& b) { return a.time_ms < b.time_ms; })) {
    return "the mouse script is not sorted by time";
  }
  for (const HoldStep& step : parse_hold_steps(args)) {
    if (step.key >= KEY_COUNT) return "a hold step without a key";
  }
  for (const std::string& line : parse_say_option(args)) {
    // Trimming can only shorten a line, so an equal size means there was nothing to trim.
    if (line.empty() || base::trim_white_space(line).size() != line.size()) return "an untrimmed say line";
  }
  (void)parse_walk_to(args);
  (void)parse_mouse_option(args);
  (void)parse_aim_option(args);
  (void)parse_effect_option(args);
  (void)parse_shot_after_option(args);
  (void)parse_size_option(args);
  // The results of the last parsers are discarded; for them the check is that they return at all.
  return std::nullopt;
}

}  // namespace qlm::app
