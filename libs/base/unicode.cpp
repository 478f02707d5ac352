#include "base/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include <memory>

#include "base/utf8.hpp"

namespace qlm::base {
namespace {

// Length of the UTF-8 sequence announced by a lead byte (0 for a byte that leads nothing).
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// True when the valid code point spanning [begin, begin + length) is white space.
bool white_space_at(std::string_view text, size_t begin, size_t length) {
  if (length == 0 || begin + length > text.size()) return false;
  const std::string_view piece = text.substr(begin, length);
  if (!is_valid_utf8(piece)) return false;
  size_t at = 0;
  return is_white_space(next_code_point(piece, at));
}

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

}  // namespace

bool is_white_space(char32_t code_point) { return u_isUWhiteSpace(static_cast<UChar32>(code_point)); }

bool is_uppercase(char32_t code_point) { return u_isUUppercase(static_cast<UChar32>(code_point)); }

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t length = sequence_length(static_cast<unsigned char>(text[begin]));
    if (!white_space_at(text, begin, length)) break;
    begin += length;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back over at most three continuation bytes to the start of the last code point.
    size_t start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    const size_t length = end - start;
    if (sequence_length(static_cast<unsigned char>(text[start])) != length ||
        !white_space_at(text, start, length)) {
      break;
    }
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string to_lower_full(std::string_view text) {
  std::string valid;
  if (!is_valid_utf8(text)) {
    valid = decode_utf8_lossy(text);
    text = valid;
  }
  if (text.empty()) return {};
  // One case map for the root locale (no Turkish or Lithuanian rules), made once and only read
  // afterwards, which ICU allows from any thread.
  static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* made = ucasemap_open("", 0, &status);
    return std::unique_ptr<UCaseMap, CaseMapCloser>(U_SUCCESS(status) ? made : nullptr);
  }();
  if (!map) return std::string(text);
  std::string out(text.size() + 8, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()),
                                                text.data(), static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<size_t>(length));
      continue;
    }
    if (U_FAILURE(status)) break;
    out.resize(static_cast<size_t>(length));
    return out;
  }
  return std::string(text);
}

std::string to_upper_simple(std::string_view text) {
  const std::string valid = decode_utf8_lossy(text);
  std::string out;
  out.reserve(valid.size());
  for (size_t at = 0; at < valid.size();) {
    append_utf8(out, static_cast<char32_t>(u_toupper(static_cast<UChar32>(next_code_point(valid, at)))));
  }
  return out;
}

}  // namespace qlm::base
