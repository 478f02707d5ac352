#pragma once
// Property checks over arbitrary outside input of the shell (the resume line, the command line),
// shared by the fuzz targets and the fixed-seed random tests: each returns a description of the
// first broken property, or none.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qlm::app {

// Reading the line either gives a record or an error whose text holds no part of `secret` (the
// value the line carries as its password; empty: not checked).
std::optional<std::string> check_resume_line(std::string_view line, std::string_view secret);

// Every test hook reads the arguments without failing, and the results keep their rules: a sorted
// mouse script, hold steps with known keys, say lines trimmed and not empty.
std::optional<std::string> check_test_hooks(std::span<const std::string> args);

}  // namespace qlm::app
