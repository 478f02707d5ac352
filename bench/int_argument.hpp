#pragma once
// A benchmark's numeric argument "--name=N" (at least 1), or the fallback.

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace qlm::bench {

inline int int_argument(int argc, char** argv, std::string_view name, int fallback) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=')
      return std::max(1, std::atoi(argv[i] + name.size() + 1));
  }
  return fallback;
}

}  // namespace qlm::bench
