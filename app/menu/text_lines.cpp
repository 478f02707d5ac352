/*
 * Cuts text at line feeds into views of the caller's own characters, so the text must outlive
 * them; one carriage return goes too.
 */
#include "menu/text_lines.hpp"

namespace qlm::app {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace qlm::app
