// libFuzzer target for image decoding: any bytes as a sheet file. A decoded image must hold
// exactly width × height RGBA pixels within the limits.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "assets/image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto image = qlm::assets::decode_image("fuzz.png", std::span<const uint8_t>(data, size));
  if (image.ok()) {
    const uint64_t expected = uint64_t{image->width} * image->height * 4;
    if (image->pixels.size() != expected || expected > qlm::assets::kMaxImageBytes) std::abort();
  }
  return 0;
}
