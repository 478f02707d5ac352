#include "shell/shell_checks.hpp"

#include "base/unicode.hpp"
#include "shell/hooks.hpp"
#include "shell/resume.hpp"

#include <algorithm>

namespace qlm::app {

std::optional<std::string> check_resume_line(std::string_view line, std::string_view secret) {
  const auto resume = parse_resume(line);
  if (resume) return std::nullopt;
  const std::string text = resume.error().text();
  if (text.empty()) return "a resume error without a text";
  if (!secret.empty() && text.find(secret) != std::string::npos) return "the resume error quotes the password: " + text;
  return std::nullopt;
}

std::optional<std::string> check_test_hooks(std::span<const std::string> args) {
  const auto script = load_mouse_script(args);
  if (!std::is_sorted(script.begin(), script.end(),
                      [](const MouseScriptEvent& a, const MouseScriptEvent& b) { return a.time_ms < b.time_ms; })) {
    return "the mouse script is not sorted by time";
  }
  for (const HoldStep& step : parse_hold_steps(args)) {
    if (step.key >= KEY_COUNT) return "a hold step without a key";
  }
  for (const std::string& line : parse_say_option(args)) {
    if (line.empty() || base::trim_white_space(line).size() != line.size()) return "an untrimmed say line";
  }
  (void)parse_walk_to(args);
  (void)parse_mouse_option(args);
  (void)parse_aim_option(args);
  (void)parse_effect_option(args);
  (void)parse_shot_after_option(args);
  (void)parse_size_option(args);
  return std::nullopt;
}

}  // namespace qlm::app
