/*
 * Turns changelog markdown into entries in a single pass over its lines, and exposes the built-in
 * text as a view. A heading opens a new entry, and later items and continuations attach to the
 * last one opened, so line order decides ownership.
 */
#include "release/changelog.hpp"

#include "base/unicode.hpp"

namespace qlm::release {
namespace {

// Trimming yields a view into the same line, so a start that moved means there was leading white
// space.
bool begins_with_white_space(std::string_view line) {
  if (line.empty()) return false;
  // Only a valid leading code point can be white space.
  return base::trim_white_space(line).data() != line.data();
}

Entry entry_from_heading(std::string_view rest) {
  Entry entry;
  const size_t open = rest.find('(');
  if (open == std::string_view::npos) {
    entry.version = base::trim_white_space(rest);
    return entry;
  }
  entry.version = base::trim_white_space(rest.substr(0, open));
  // Trailing parentheses go before the white space: "1.4 ( 2030-02-01 ))" gives the date
  // "2030-02-01".
  std::string_view date = rest.substr(open + 1);
  while (!date.empty() && date.back() == ')') date.remove_suffix(1);
  entry.date = base::trim_white_space(date);
  return entry;
}

}  // namespace

std::vector<Entry> parse_changelog_markdown(std::string_view text) {
  std::vector<Entry> entries;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool has_line_feed = end != std::string_view::npos;
    if (!has_line_feed) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (has_line_feed && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = has_line_feed ? end + 1 : end;

    const std::string_view trimmed = base::trim_white_space(line);
    // The line is already trimmed, so a bare "##" has lost its space and is no heading; "###"
    // fails on its third character.
    if (trimmed.size() >= 3 && trimmed.starts_with("## ")) {
      entries.push_back(entry_from_heading(trimmed.substr(3)));
      continue;
    }
    if (entries.empty() || trimmed.empty()) continue;
    std::vector<std::string>& changes = entries.back().changes;
    // Items are tested before continuations, so an indented "- item" starts a new change.
    if (trimmed.size() >= 2 && (trimmed.starts_with("- ") || trimmed.starts_with("* "))) {
      changes.emplace_back(base::trim_white_space(trimmed.substr(2)));
    } else if (begins_with_white_space(line) && !changes.empty()) {
      changes.back().append(" ").append(trimmed);
    }
  }
  return entries;
}

}  // namespace qlm::release

namespace qlm::release {

// A const at namespace scope is local to its source file unless declared extern.
extern const char kBuiltinChangelog[];
extern const size_t kBuiltinChangelog_size;

std::string_view builtin_changelog_text() { return {kBuiltinChangelog, kBuiltinChangelog_size}; }

}  // namespace qlm::release
