/*
 * Handles UTF-8 text byte by byte; the views from split_lines point into the caller's text, which
 * must outlive them.
 */
#include "prefs/text_lines.hpp"

namespace qlm::app {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // npos + 1 wraps to 0, so without this case an unended last line would be split off again
    // forever.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

bool is_control_byte(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string without_control_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (!is_control_byte(static_cast<unsigned char>(c))) out.push_back(c);
  return out;
}

void drop_last_character(std::string& text) {
  // For "aé" (61 C3 A9) at steps from 3 to 2, just after the lead byte C3, and resize(1) leaves
  // "a".
  size_t at = text.size();
  while (at > 0 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) --at;
  text.resize(at > 0 ? at - 1 : 0);
}

}  // namespace qlm::app
