// Fuzzes the decompression of downloaded blobs, with a declared size taken from the input.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "update/gzip.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t declared = 0;
  if (size >= sizeof declared) {
    std::memcpy(&declared, data, sizeof declared);
    data += sizeof declared;
    size -= sizeof declared;
  }
  (void)qlm::app::gunzip(std::string_view(reinterpret_cast<const char*>(data), size), declared % (1u << 24));
  return 0;
}
