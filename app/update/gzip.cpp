#include "update/gzip.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>

namespace qlm::app {
namespace {

std::string zlib_error(const z_stream& stream, int code) {
  if (stream.msg != nullptr) return stream.msg;
  return zError(code);
}

}  // namespace

struct GunzipStream::Inflater {
  z_stream stream{};
  bool open = false;
  int init_code = Z_OK;
  Inflater() {
    // 16 + MAX_WBITS: a gzip wrapper, not zlib or raw deflate.
    init_code = inflateInit2(&stream, 16 + MAX_WBITS);
    open = init_code == Z_OK;
  }
  ~Inflater() {
    if (open) inflateEnd(&stream);
  }
};

GunzipStream::GunzipStream(uint64_t declared_size)
    : inflater_(std::make_unique<Inflater>()), declared_size_(declared_size) {}

GunzipStream::~GunzipStream() = default;

base::Status GunzipStream::feed(std::string_view compressed, const ContentSink& sink) {
  z_stream& stream = inflater_->stream;
  if (!inflater_->open) return base::Error{zlib_error(stream, inflater_->init_code)};
  if (compressed.empty()) return {};
  if (at_member_end_) {
    // Another gzip member follows (concatenated members form one content).
    if (const int reset = inflateReset(&stream); reset != Z_OK) return base::Error{zlib_error(stream, reset)};
    at_member_end_ = false;
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  size_t input_left = compressed.size();
  stream.avail_in = 0;

  char buffer[64 * 1024];
  while (true) {
    // zlib counts input in 32-bit units; feed large pieces in slices.
    if (stream.avail_in == 0 && input_left > 0) {
      stream.avail_in = static_cast<uInt>(std::min<size_t>(input_left, 1u << 30));
      input_left -= stream.avail_in;
    }
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    const int code = inflate(&stream, Z_NO_FLUSH);
    const size_t produced = sizeof buffer - stream.avail_out;
    if (produced > declared_size_ - produced_) {
      return base::Error{
          fmt::format("the content is longer than the {} bytes the release declares", declared_size_)};
    }
    produced_ += produced;
    if (produced > 0) {
      if (base::Status taken = sink(std::string_view(buffer, produced)); !taken) return taken;
    }
    const bool input_done = stream.avail_in == 0 && input_left == 0;
    if (code == Z_STREAM_END) {
      if (input_done) {
        at_member_end_ = true;
        return {};
      }
      if (const int reset = inflateReset(&stream); reset != Z_OK)
        return base::Error{zlib_error(stream, reset)};
      continue;
    }
    if (code == Z_OK) {
      // All input taken and the output not full: the rest of the member comes with the next piece.
      if (input_done && stream.avail_out != 0) return {};
      continue;
    }
    if (code == Z_BUF_ERROR && stream.avail_in == 0) {
      if (input_done) return {};
      continue;
    }
    return base::Error{zlib_error(stream, code)};
  }
}

base::Status GunzipStream::finish() const {
  if (!at_member_end_) return base::Error{"unexpected end of the compressed data"};
  return {};
}

base::Result<std::string> gunzip(std::string_view compressed, uint64_t declared_size) {
  // Deflate expands at most about 1032 to 1, so the input bounds what is worth reserving even
  // when the declared size is absurd.
  const uint64_t reachable = static_cast<uint64_t>(compressed.size()) * 1032 + 1024;
  std::string content;
  content.reserve(static_cast<size_t>(std::min(declared_size, reachable)));
  GunzipStream stream(declared_size);
  base::Status fed = stream.feed(compressed, [&](std::string_view slice) {
    content.append(slice);
    return base::Status{};
  });
  if (!fed) return fed.take_error();
  if (base::Status finished = stream.finish(); !finished) return finished.take_error();
  return content;
}

}  // namespace qlm::app
