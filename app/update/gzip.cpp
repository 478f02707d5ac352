#include "update/gzip.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>

namespace qlm::app {
namespace {

struct Inflater {
  z_stream stream{};
  bool open = false;
  ~Inflater() {
    if (open) inflateEnd(&stream);
  }
};

std::string zlib_error(const z_stream& stream, int code) {
  if (stream.msg != nullptr) return stream.msg;
  return zError(code);
}

}  // namespace

base::Result<std::string> gunzip(std::string_view compressed, uint64_t declared_size) {
  // Deflate expands at most about 1032 to 1, so the input bounds what is worth reserving even
  // when the declared size is absurd.
  const uint64_t reachable = static_cast<uint64_t>(compressed.size()) * 1032 + 1024;
  std::string content;
  content.reserve(static_cast<size_t>(std::min(declared_size, reachable)));

  Inflater inflater;
  z_stream& stream = inflater.stream;
  // 16 + MAX_WBITS: a gzip wrapper, not zlib or raw deflate.
  if (const int code = inflateInit2(&stream, 16 + MAX_WBITS); code != Z_OK) {
    return base::Error{zlib_error(stream, code)};
  }
  inflater.open = true;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  size_t input_left = compressed.size();

  char buffer[64 * 1024];
  while (true) {
    // zlib counts input in 32-bit units; feed large blobs in slices.
    if (stream.avail_in == 0 && input_left > 0) {
      stream.avail_in = static_cast<uInt>(std::min<size_t>(input_left, 1u << 30));
      input_left -= stream.avail_in;
    }
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    const int code = inflate(&stream, Z_NO_FLUSH);
    const size_t produced = sizeof buffer - stream.avail_out;
    if (produced > declared_size - content.size()) {
      return base::Error{
          fmt::format("the content is longer than the {} bytes the release declares", declared_size)};
    }
    content.append(buffer, produced);

    if (code == Z_STREAM_END) {
      if (stream.avail_in == 0 && input_left == 0) return content;
      // Another gzip member follows (concatenated members form one content).
      if (const int reset = inflateReset(&stream); reset != Z_OK)
        return base::Error{zlib_error(stream, reset)};
      continue;
    }
    if (code == Z_OK) continue;  // progress was made
    if (code == Z_BUF_ERROR && stream.avail_in == 0) {
      if (input_left == 0) return base::Error{"unexpected end of the compressed data"};
      continue;
    }
    return base::Error{zlib_error(stream, code)};
  }
}

}  // namespace qlm::app
