#pragma once
// Property checks over arbitrary input, shared by the fuzz targets and the fixed-seed random
// tests: each returns a description of the first broken property, or none.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qlm::app {

// Reading `text`, writing the record and reading the result again gives the same record, and
// the written text follows the file's form (no carriage returns, no blank lines).
std::optional<std::string> check_settings_round_trip(std::string_view text);

// Plays `data` as a sequence of key presses (with texts, modifiers and clipboard contents) on a
// text editor and checks its invariants after each one.
std::optional<std::string> check_text_edit_keys(std::span<const std::uint8_t> data);

}  // namespace qlm::app
