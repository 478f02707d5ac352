#pragma once
// Property checks over arbitrary outside input of the shell (the resume line, the command line),
// shared by the fuzz targets and the fixed-seed random tests: each returns a description of the
// first broken property, or none.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qlm::app {

// Reading the line gives a record or an error with a text, and the text does not depend on the
// value of the password: the same line with another password of the same length reads the same.
std::optional<std::string> check_resume_line(std::string_view line);

// Every test hook reads the arguments without failing, and the results keep their rules: a sorted
// mouse script, hold steps with known keys, say lines trimmed and not empty.
std::optional<std::string> check_test_hooks(std::span<const std::string> args);

}  // namespace qlm::app
