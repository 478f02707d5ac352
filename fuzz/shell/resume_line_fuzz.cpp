// Reads arbitrary resume lines: an error never quotes the password the line carries.
#include "shell/shell_checks.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  // The password is whatever follows the first "password":" up to the next quote.
  std::string_view secret;
  constexpr std::string_view key = "\"password\":\"";
  if (const size_t at = line.find(key); at != std::string_view::npos) {
    const std::string_view rest = line.substr(at + key.size());
    secret = rest.substr(0, rest.find('"'));
    if (secret.size() < 6 || secret.find('\\') != std::string_view::npos) secret = {};
  }
  if (const auto broken = qlm::app::check_resume_line(line, secret)) {
    std::fprintf(stderr, "%s\n", broken->c_str());
    std::abort();
  }
  return 0;
}
