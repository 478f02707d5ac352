#pragma once
// Splitting the per-user text files into lines, and dropping a text's last character.

#include <string>
#include <string_view>
#include <vector>

namespace qlm::app {

// The lines of a text, split at each line feed, each without its line feed and without one
// carriage return at its end (so CR LF files read like LF files). A final line feed ends the last
// line and starts no new one; an empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view text);

// The control bytes (C0 and DEL): a line feed among them would add a line to a per-user file, and
// none of them belongs in a saved value.
bool is_control_byte(unsigned char c);
// The text without its control bytes.
std::string without_control_bytes(std::string_view text);

// Drops the text's last character (a whole UTF-8 sequence).
void drop_last_character(std::string& text);

}  // namespace qlm::app
