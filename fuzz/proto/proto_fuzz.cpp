// Frame splitting and decoding of arbitrary bytes in both directions: the stream must split the
// same whole or in chunks, and whatever decodes must re-encode stably.

#include <cstdio>
#include <cstdlib>

#include "proto/testing/random_packets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qlm::proto::ByteView input(data, size);
  // The chunk cuts follow from the input, so a crash reproduces from its file alone.
  uint64_t seed = size;
  for (size_t i = 0; i < size && i < 16; ++i) seed = seed * 131 + data[i];
  std::mt19937_64 rng(seed);
  if (const auto fault = qlm::proto::testing::check_stream(input, rng)) {
    std::fprintf(stderr, "%s\n", fault->c_str());
    std::abort();
  }
  return 0;
}
