#pragma once
// gzip (RFC 1952) decompression of a whole blob whose content length is known beforehand.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace qlm::app {

// The content of `compressed` (one or more gzip members). Room for `declared_size` bytes is
// reserved first, and content longer than that is an error, so a hostile blob cannot grow the
// output without bound.
base::Result<std::string> gunzip(std::string_view compressed, uint64_t declared_size);

}  // namespace qlm::app
