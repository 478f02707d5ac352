// Fuzzes the decompression of downloaded blobs, with a declared size taken from the input: the
// whole blob at once, and the same blob fed in pieces as a download delivers it, which must give
// the same content or fail alike.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "update/gzip.hpp"

namespace {

// The content of `compressed` fed in pieces of `piece` bytes, or nothing on an error.
bool gunzip_in_pieces(std::string_view compressed, uint64_t declared, size_t piece, std::string& content) {
  qlm::app::GunzipStream stream(declared);
  const qlm::app::ContentSink sink = [&](std::string_view slice) {
    content.append(slice);
    return qlm::base::Status{};
  };
  for (size_t at = 0; at < compressed.size(); at += piece) {
    if (!stream.feed(compressed.substr(at, piece), sink)) return false;
  }
  return static_cast<bool>(stream.finish());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t declared = 0;
  uint8_t piece = 1;
  if (size >= sizeof declared + 1) {
    std::memcpy(&declared, data, sizeof declared);
    piece = static_cast<uint8_t>(data[sizeof declared] | 1);
    data += sizeof declared + 1;
    size -= sizeof declared + 1;
  }
  declared %= 1u << 24;
  const std::string_view compressed(reinterpret_cast<const char*>(data), size);
  const auto whole = qlm::app::gunzip(compressed, declared);
  std::string pieces;
  const bool pieces_ok = gunzip_in_pieces(compressed, declared, piece, pieces);
  if (static_cast<bool>(whole) != pieces_ok || (pieces_ok && *whole != pieces)) std::abort();
  return 0;
}
