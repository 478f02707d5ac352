// The world's rules driven by the fuzzer's bytes as the numbers of a random run; any broken rule
// of the world aborts.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "world/world_exerciser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  qlm::world::exercise::Exerciser exerciser(
      [&]() -> uint32_t {
        uint32_t value = 0;
        const size_t n = std::min<size_t>(4, size - at);
        std::memcpy(&value, data + at, n);
        at += n;
        return value;
      },
      [](const std::string& broken) {
        std::fprintf(stderr, "broken: %s\n", broken.c_str());
        std::abort();
      });
  exerciser.run(static_cast<int>(size / 8) + 1);
  return 0;
}
