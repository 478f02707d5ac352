#include "release/release_path.hpp"

namespace qlm::release {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

base::Status check_release_path(std::string_view path) {
  if (path.empty()) return base::Error{"an empty file name"};
  if (path.front() == '/') return base::Error{"an absolute file name"};
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':')
    return base::Error{"a drive-prefixed file name"};
  if (path.find('\\') != std::string_view::npos) return base::Error{"a backslash in a file name"};
  if (path.find('\0') != std::string_view::npos) return base::Error{"a NUL byte in a file name"};
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string_view segment = path.substr(start, slash - start);
    if (segment.empty() || segment == "." || segment == "..") {
      return base::Error{"a file name with an empty, \".\" or \"..\" segment"};
    }
    if (slash == std::string_view::npos) return {};
    start = slash + 1;
  }
}

}  // namespace qlm::release
