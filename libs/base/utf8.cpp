/*
 * Validates, repairs, encodes and walks UTF-8 text. Checking and lossy decoding share
 * valid_sequence_length, so they agree on what is invalid. The decoding, counting and offset
 * functions do no validation and look only at lead or continuation bits, so their input should
 * have passed through one of those two first. Offsets are in bytes, while limits and indexes are
 * in code points.
 */
#include "base/utf8.hpp"

namespace qlm::base {
namespace {

// Length of the valid sequence that starts at `i`, or 0 with `bad` set to the length of the
// maximal invalid subpart to replace.
size_t valid_sequence_length(std::string_view s, size_t i, size_t& bad) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t lead = b(i);
  // Covers a byte that cannot lead a sequence; it has a meaning for the caller only when 0 is
  // returned.
  bad = 1;
  if (lead < 0x80) return 1;
  size_t need;
  // Only the second byte has narrower bounds: after E0 and F0 they exclude overlong forms, after
  // ED the surrogates, and after F4 anything above U+10FFFF.
  uint8_t lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    // The text ends early, and the k bytes that fitted form one bad part: E2 82 at the end fails
    // at k = 2 and gives a single mark.
    if (i + k >= s.size()) { bad = k; return 0; }
    const uint8_t c = b(i + k);
    const uint8_t min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    // The offending byte is not counted, so it is examined again as a possible lead: in E2 82 41
    // the bad part is 2 long and the 41 survives as "A".
    if (c < min || c > max) { bad = k; return 0; }
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  size_t bad = 0;
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = valid_sequence_length(bytes, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t bad = 0;
  size_t run_start = 0;  // valid bytes are copied a run at a time, not a sequence at a time
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t n = valid_sequence_length(bytes, i, bad);
    if (n == 0) {
      // The pending valid run has to go out before the mark to keep the order.
      out.append(bytes.substr(run_start, i - run_start));
      out += "\xEF\xBF\xBD";
      i += bad;
      run_start = i;
    } else {
      i += n;
    }
  }
  // Copies the last run, which is the whole text when nothing was invalid; run_start is at most
  // the size, so substr cannot throw.
  out.append(bytes.substr(run_start));
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00E9 gives C0 | 3 = C3, then 80 | 29 = A9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t next_code_point(std::string_view s, size_t& i) {
  // Bytes past the end read as 0, so a truncated sequence stays in bounds, but `i` may then end up
  // beyond the size; loops must test with <, not !=.
  const auto b = [&](size_t k) -> char32_t { return k < s.size() ? static_cast<uint8_t>(s[k]) : 0; };
  const char32_t lead = b(i);
  if (lead < 0x80) { i += 1; return lead; }
  if (lead < 0xE0) { char32_t c = ((lead & 0x1F) << 6) | (b(i + 1) & 0x3F); i += 2; return c; }
  if (lead < 0xF0) {
    char32_t c = ((lead & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    i += 3;
    return c;
  }
  char32_t c = ((lead & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
  i += 4;
  return c;
}

size_t code_point_count(std::string_view s) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx; counting the others counts the sequences.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string cut_with_ellipsis(std::string_view text, size_t limit) {
  const size_t cut = byte_offset_of(text, limit);
  // With "abc", limit 3 gives offset 3, the size, and the text is unchanged; limit 2 gives "ab…",
  // one code point more than the limit.
  if (cut == text.size()) return std::string(text);
  return std::string(text.substr(0, cut)) + "…";
}

size_t byte_offset_of(std::string_view s, size_t index) {
  size_t seen = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (seen == index) return i;
      ++seen;
    }
  }
  return s.size();
}

}  // namespace qlm::base
