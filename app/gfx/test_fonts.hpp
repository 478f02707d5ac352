#pragma once
// The project's fonts read from the source tree, for tests and benchmarks (QLM_SOURCE_DIR).

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qlm::app::testing {

inline std::vector<uint8_t> read_font(const std::string& name) {
  std::ifstream in(std::string(QLM_SOURCE_DIR) + "/assets/fonts/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace qlm::app::testing
