#pragma once
// gzip (RFC 1952) decompression whose content length is known beforehand: piece by piece as the
// compressed data arrives, or of a whole blob.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace qlm::app {

// Takes the content in slices of at most 64 KiB; an error stops the inflation with it.
using ContentSink = std::function<base::Status(std::string_view)>;

// One gzip stream (one or more members) inflated as its pieces come. Content beyond
// `declared_size` is an error, so a hostile blob can neither grow memory nor the output without
// bound: only one slice is ever held.
class GunzipStream {
 public:
  explicit GunzipStream(uint64_t declared_size);
  ~GunzipStream();
  GunzipStream(const GunzipStream&) = delete;
  GunzipStream& operator=(const GunzipStream&) = delete;

  base::Status feed(std::string_view compressed, const ContentSink& sink);
  // The data is over: an error when it stopped inside a member (or there was none).
  base::Status finish() const;
  uint64_t content_size() const { return produced_; }

 private:
  struct Inflater;
  std::unique_ptr<Inflater> inflater_;
  uint64_t declared_size_;
  uint64_t produced_ = 0;
  bool at_member_end_ = false;  // the last member ended with the input fed so far
};

// The content of `compressed`, held whole (small files and tests).
base::Result<std::string> gunzip(std::string_view compressed, uint64_t declared_size);

}  // namespace qlm::app
