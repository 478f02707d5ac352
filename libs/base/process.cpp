#include "base/process.hpp"

#include <fmt/format.h>

namespace qlm::base {
namespace {

// One argument as the Microsoft C runtime's parser reads it back: quoted when it is empty or holds
// white space or a quotation mark; backslashes double only before a quotation mark.
void append_windows_argument(std::string& out, std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    out += arg;
    return;
  }
  out += '"';
  size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"')
      out.append(backslashes * 2 + 1, '\\');
    else
      out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
}

}  // namespace

std::string exit_code_text(uint32_t code) {
  if (code & 0x8000'0000u) return fmt::format("exit code: 0x{:x}", code);
  return fmt::format("exit code: {}", code);
}

std::string signal_exit_text(int signal) { return fmt::format("exit code: signal {}", signal); }

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
  std::string line = "\"";
  line += program;
  line += '"';
  for (const std::string& arg : args) {
    line += ' ';
    append_windows_argument(line, arg);
  }
  return line;
}

}  // namespace qlm::base
