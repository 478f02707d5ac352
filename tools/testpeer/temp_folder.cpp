/*
 * Claims a new, uniquely named folder in the constructor, which throws if it cannot, and deletes
 * the tree in the destructor.
 */
#include "testpeer/temp_folder.hpp"

#include <stdlib.h>

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace qlm::testpeer {

TempFolder::TempFolder() {
#ifdef _WIN32
  // No mkdtemp here: a random name, made only if no folder of that name exists yet.
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const auto candidate = std::filesystem::temp_directory_path() / ("qlm-test-" + std::to_string(random()));
    std::error_code error;
    // An existing folder gives false, so the loop tries another name.
    if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
  }
  if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "qlm-test-XXXXXX").string();
  // mkdtemp replaces the Xs in place, leaving the real name in pattern.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
#endif
}

TempFolder::~TempFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace qlm::testpeer
