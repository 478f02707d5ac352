// libFuzzer target: every account-service reply reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/reply_readers_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qlm::net::check_reply_readers(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
