#include "release/release_path.hpp"

#include "base/paths.hpp"

namespace qlm::release {

base::Status check_release_path(std::string_view path) {
  if (base::Status inside = base::check_relative_name(path); !inside) return inside;
  // One spelling per file: the asset clean-up compares the release's names with listed ones.
  for (size_t begin = 0; begin <= path.size();) {
    size_t end = path.find('/', begin);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(begin, end - begin);
    if (segment.empty() || segment == ".") return base::Error{"empty or \".\" segment in file name"};
    begin = end + 1;
  }
  return {};
}

}  // namespace qlm::release
