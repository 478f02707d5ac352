#pragma once
// The changelog: one entry per version with its date and its changes, read from a release
// manifest or from the markdown text built into the program.

#include <string>
#include <string_view>
#include <vector>

namespace qlm::release {

struct Entry {
  std::string version;
  std::string date;
  std::vector<std::string> changes;

  bool operator==(const Entry&) const = default;
};

// Entries of a changelog in markdown: "## 1.2.8 (2026-12-01)" headings, "- " or "* " items, and
// indented lines that continue the item above. Text it does not recognise is ignored.
std::vector<Entry> parse_changelog_markdown(std::string_view text);

// The changelog shipped inside this program (markdown, newest version first, CRLF line ends).
std::string_view builtin_changelog_text();

}  // namespace qlm::release
