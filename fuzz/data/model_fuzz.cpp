// Any bytes, read as a model file.
#include <cstddef>
#include <cstdint>

#include "data/model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)qlm::data::read_model({reinterpret_cast<const char*>(data), size});
  return 0;
}
