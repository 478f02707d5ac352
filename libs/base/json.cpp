/*
 * Reads JSON from memory with a pull-style Reader and formats strings and numbers for writing it.
 * A caller asks for the value it expects; the Reader looks at the next byte, consumes the value or
 * records one error with line and column, and returns false or a failure code. Arrays and objects
 * go through a begin call, repeated next_element or next_key calls and a closing step, with
 * depth_left_ counting the levels still allowed. Strings with escapes are decoded into the shared
 * scratch_, so their views are short-lived. Once a call fails, the reading is over.
 */
#include "base/json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <cstring>
#include <system_error>

#include "base/log.hpp"
#include "base/utf8.hpp"

namespace qlm::base::json {
namespace {

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes that end the plain run of a string: the quote, the backslash and control characters.
constexpr std::array<bool, 256> kStringStop = [] {
  std::array<bool, 256> stop{};
  for (int c = 0; c < 0x20; ++c) stop[c] = true;
  stop['"'] = stop['\\'] = true;
  return stop;
}();

// Returns -1 for anything but a hexadecimal digit, which scan_hex reports as an invalid escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decides whether a decimal number that std::from_chars found out of range is too large (true)
// or too small (false), from the place of its first non-zero digit shifted by the exponent.
bool magnitude_is_large(std::string_view number) {
  size_t at = number.front() == '-' ? 1 : 0;
  const size_t int_begin = at;
  while (at < number.size() && is_digit(number[at])) ++at;
  const size_t int_end = at;
  size_t frac_begin = at, frac_end = at;
  if (at < number.size() && number[at] == '.') {
    frac_begin = ++at;
    while (at < number.size() && is_digit(number[at])) ++at;
    frac_end = at;
  }
  int64_t magnitude = 0;
  size_t first = int_begin;
  while (first < int_end && number[first] == '0') ++first;
  if (first < int_end) {
    // Counts the integer digits from the first non-zero one: 3 for "123.4", 1 for "007".
    magnitude = static_cast<int64_t>(int_end - first);
  } else {
    first = frac_begin;
    while (first < frac_end && number[first] == '0') ++first;
    // Counts the zeros after the point as a negative number: 0 for "0.5", -1 for "0.05".
    magnitude = -static_cast<int64_t>(first - frac_begin);
  }
  if (at < number.size()) {  // the exponent
    ++at;
    bool negative = false;
    if (number[at] == '+' || number[at] == '-') negative = number[at++] == '-';
    int64_t exponent = 0;
    // The cap stops a long exponent from overflowing while leaving its effect on the sign of the
    // sum intact.
    for (; at < number.size(); ++at) exponent = std::min<int64_t>(exponent * 10 + (number[at] - '0'), 1'000'000'000);
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

std::string one_of(const std::string_view* names, size_t count) {
  if (count == 0) return "there are no variants";
  if (count == 1) return fmt::format("`{}`", names[0]);
  if (count == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  // Three names give "one of `a`, `b`, `c`"; the shorter lists are worded above.
  for (size_t i = 0; i < count; ++i) fmt::format_to(std::back_inserter(out), "{}`{}`", i ? ", " : "", names[i]);
  return out;
}

std::string describe_number(const detail::Number& n) {
  switch (n.kind) {
    case detail::Number::Kind::u64: return fmt::format("integer `{}`", n.u);
    case detail::Number::Kind::i64: return fmt::format("integer `{}`", n.i);
    case detail::Number::Kind::f64: break;
  }
  return fmt::format("floating point `{}`", format_float(n.f));
}

// Lays out the shortest digits of a finite value: plain up to `plain_limit` integer digits,
// "0.000ddd" down to `small_limit`, scientific beyond.
template <class F>
void append_shortest(std::string& out, F value, int plain_limit, int small_limit) {
  if (value == 0) {
    // -0.0 compares equal to 0, so the sign bit decides.
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  char buffer[64];
  // Without a precision, to_chars writes the fewest digits that read back to the same value of
  // type F. That is why float and double need separate instantiations.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const size_t e = text.find('e');
  std::string digits;
  // Leaves the bare digits: "1.25e+01" gives "125" with the exponent 1.
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  // from_chars rejects a leading "+", so it is stepped over; a "-" is read as part of the number.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  const int length = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // 10^(kk-1) <= value < 10^kk
  // k is the number of zeros needed after the digits; a negative k means that some digits fall
  // behind the point.
  const int k = kk - length;
  if (k >= 0 && kk <= plain_limit) {
    // 2500 has the digits "25", kk = 4 and k = 2, which gives "2500.0". The ".0" keeps the text
    // recognisable as a floating-point number.
    out += digits;
    out.append(static_cast<size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= plain_limit) {
    // 12.5 has the digits "125" and kk = 2, so the point goes after "12".
    out.append(digits, 0, static_cast<size_t>(kk));
    out += '.';
    out.append(digits, static_cast<size_t>(kk));
  } else if (kk > small_limit && kk <= 0) {
    out += "0.";
    // 0.00123 has the digits "123" and kk = -2, so two zeros follow the point.
    out.append(static_cast<size_t>(-kk), '0');
    out += digits;
  } else {
    // For a double, 1e16 has kk = 17, past the limit of 16, and becomes "1e16"; 1.5e-7 has kk = -6
    // and becomes "1.5e-7".
    out += digits[0];
    if (length > 1) {
      out += '.';
      out.append(digits, 1);
    }
    fmt::format_to(std::back_inserter(out), "e{}", kk - 1);
  }
}

}  // namespace

std::string JsonError::text() const { return fmt::format("{} at line {} column {}", message, line, column); }

std::string format_float(double value) {
  // These words are for messages and plain text. JSON has no such numbers, so append_float writes
  // null in their place.
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : value < 0 ? "-inf" : "inf";
  std::string out;
  append_shortest(out, value, 16, -5);
  return out;
}

std::string format_float(float value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : value < 0 ? "-inf" : "inf";
  std::string out;
  // Floats switch to scientific form at other sizes than doubles: 1e13 becomes "1e13" here, while
  // a double of that value is written out in full.
  append_shortest(out, value, 13, -6);
  return out;
}

void append_string(std::string& out, std::string_view text) {
  std::string repaired;
  // Output must be valid UTF-8, so broken text is repaired first. The repaired string is declared
  // outside this block because text keeps pointing into it.
  if (!is_valid_utf8(text)) {
    repaired = decode_utf8_lossy(text);
    text = repaired;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!kStringStop[c]) continue;
    // Unescaped stretches are copied in one piece; run marks where the current stretch begins.
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(text, run);
  out += '"';
}

namespace detail {

std::string record_expectation(std::string_view name) { return fmt::format("struct {}", name); }

std::string record_length_text(std::string_view name, size_t count) {
  return fmt::format("struct {} with {} element{}", name, count, count == 1 ? "" : "s");
}

std::string tuple_expectation(size_t size) { return fmt::format("a tuple of size {}", size); }

std::string invalid_length(size_t index, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", index, expected);
}

std::string duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }

void append_unsigned(std::string& out, uint64_t value) {
  // The longest values take 20 characters, and to_chars adds no terminator.
  char buffer[24];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void append_signed(std::string& out, int64_t value) {
  char buffer[24];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void append_float(std::string& out, double value, bool single) {
  if (!std::isfinite(value)) {
    out += "null";
  } else if (single) {
    // Narrowing back to float gives the short form: 0.1f held as a double would otherwise print as
    // 0.10000000149011612.
    append_shortest(out, static_cast<float>(value), 13, -6);
  } else {
    append_shortest(out, value, 16, -5);
  }
}

// --- errors ---

bool Reader::fail_at(size_t index, std::string message) {
  // The first error stays; a later failure on the way out does not replace it. The result is false
  // in either case, so callers can return this call directly.
  if (failed_) return false;
  failed_ = true;
  uint32_t line = 1;
  size_t line_start = 0;
  // Counts the line breaks before index, and only now, so that successful reading does not pay for
  // line tracking. With index 0 the loop is skipped, which keeps memchr away from empty input.
  for (const char* p = data_; index > 0 && (p = static_cast<const char*>(std::memchr(p, '\n', data_ + index - p)));) {
    ++line;
    ++p;
    line_start = static_cast<size_t>(p - data_);
  }
  error_ = JsonError{std::move(message), line, static_cast<uint32_t>(index - line_start)};
  return false;
}

bool Reader::fail_in_record(std::string message, char closer) {
  // Takes the closing bracket first, if it is next, so the reported position lies behind the
  // record.
  if (peek() == static_cast<unsigned char>(closer)) eat();
  return fail_here(std::move(message));
}

// Names the value that was found in place of the expected one. Scalars are read in full first, so
// a malformed one reports its own error instead of a wrong type; arrays and objects are named from
// their first byte and left unread.
bool Reader::fail_invalid_type(std::string_view expected) {
  std::string found;
  switch (peek()) {
    case 'n':
      eat();
      if (!expect_ident("ull")) return false;
      found = "null";
      break;
    case 't':
      eat();
      if (!expect_ident("rue")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      eat();
      if (!expect_ident("alse")) return false;
      found = "boolean `false`";
      break;
    case '-': case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      Number n;
      if (!read_number(n)) return false;
      found = describe_number(n);
      break;
    }
    case '"': {
      // The text itself is never quoted: it may be a secret.
      eat();
      std::string_view text;
      if (!scan_string(text, true)) return false;
      found = "string";
      break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: return fail_peek(std::string(kExpectedValue));
  }
  return fail_here(fmt::format("invalid type: {}, expected {}", found, expected));
}

// --- scalars ---

bool Reader::expect_ident(std::string_view rest) {
  // Called once the first letter is consumed, with the rest of the word. What follows the word is
  // left to the next read, so "nullx" passes here.
  for (char expected : rest) {
    if (at_ == size_) return fail_here(std::string(kEofValue));
    if (data_[at_++] != expected) return fail_here("expected ident");
  }
  return true;
}

// False has two meanings: no null is next and nothing was consumed, or a word starting with "n"
// was malformed and an error is recorded.
bool Reader::take_null() {
  if (peek() != 'n') return false;
  eat();
  return expect_ident("ull");
}

bool Reader::read_bool(bool& out) {
  const int c = peek();
  if (c < 0) return fail_peek(std::string(kEofValue));
  if (c != 't' && c != 'f') return fail_invalid_type("a boolean");
  eat();
  out = c == 't';
  return expect_ident(out ? "rue" : "alse");
}

bool Reader::read_number(Number& out, bool convert) {
  // The caller must have seen a "-" or a digit, since the byte at at_ is read without a bounds
  // check.
  const size_t start = at_;
  const bool negative = data_[at_] == '-';
  if (negative) ++at_;
  if (at_ == size_) return fail_here(std::string(kEofValue));
  const char lead = data_[at_++];
  uint64_t significand = 0;
  bool too_long = false;
  if (lead == '0') {
    // JSON forbids leading zeros, so "01" ends here while "0" and "0.5" go on.
    if (at_ < size_ && is_digit(data_[at_])) return fail_peek(std::string(kInvalidNumber));
  } else if (lead >= '1' && lead <= '9') {
    significand = static_cast<uint64_t>(lead - '0');
    for (; at_ < size_ && is_digit(data_[at_]); ++at_) {
      const uint64_t digit = static_cast<uint64_t>(data_[at_] - '0');
      // Tests for overflow before multiplying. With 1844674407370955161 read so far, a final 5
      // still fits into 64 bits and a 6 does not.
      if (too_long || significand > (UINT64_MAX - digit) / 10) {
        too_long = true;
      } else {
        significand = significand * 10 + digit;
      }
    }
  } else {
    return fail_here(std::string(kInvalidNumber));
  }
  // An integer too long for 64 bits is not an error; it is converted as floating point from its
  // text.
  bool is_float = too_long;
  if (at_ < size_ && data_[at_] == '.') {
    ++at_;
    const size_t digits = at_;
    while (at_ < size_ && is_digit(data_[at_])) ++at_;
    // At least one digit must follow the point, so "1." is refused although parse_decimal would
    // take it.
    if (at_ == digits) return fail_peek(std::string(at_ < size_ ? kInvalidNumber : kEofValue));
    is_float = true;
  }
  if (at_ < size_ && (data_[at_] == 'e' || data_[at_] == 'E')) {
    ++at_;
    if (at_ < size_ && (data_[at_] == '+' || data_[at_] == '-')) ++at_;
    if (at_ == size_) return fail_here(std::string(kEofValue));
    if (!is_digit(data_[at_++])) return fail_here(std::string(kInvalidNumber));
    while (at_ < size_ && is_digit(data_[at_])) ++at_;
    is_float = true;
  }
  if (!is_float) {
    if (!negative) {
      out = {Number::Kind::u64, significand, 0, 0};
      return true;
    }
    // Negated in 64 bits: values that do not fit, and -0, become floating point numbers.
    const auto negated = static_cast<int64_t>(uint64_t{0} - significand);
    // -9223372036854775808 wraps to exactly the lowest int64_t. One further down wraps to a
    // positive number and so takes the floating-point branch, as does -0, whose sign an integer
    // could not hold.
    if (negated < 0) {
      out = {Number::Kind::i64, 0, negated, 0};
    } else {
      out = {Number::Kind::f64, 0, 0, -static_cast<double>(significand)};
    }
    return true;
  }
  // A skipped number has had its syntax checked by now; out is left as it was, and its range does
  // not matter.
  if (!convert) return true;
  const std::string_view text(data_ + start, at_ - start);
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large is an error, too small is not: 1e400 fails, while -1e-400 reads as -0.0.
    if (magnitude_is_large(text)) return fail_here("number out of range");
    value = negative ? -0.0 : 0.0;
  }
  out = {Number::Kind::f64, 0, 0, value};
  return true;
}

bool Reader::read_any_number(std::string_view expected, Number& out) {
  const int c = peek();
  if (c < 0) return fail_peek(std::string(kEofValue));
  // The cast is harmless for non-ASCII bytes, as none of them is a digit in either signedness.
  if (c != '-' && !is_digit(static_cast<char>(c))) return fail_invalid_type(expected);
  return read_number(out);
}

bool Reader::read_integer(int64_t min, uint64_t max, std::string_view expected, Number& out) {
  if (!read_any_number(expected, out)) return false;
  // The notation counts, not the value: 1.0, 1e3, -0 and integers beyond 64 bits are all refused
  // as floating point.
  if (out.kind == Number::Kind::f64) {
    return fail_here(fmt::format("invalid type: {}, expected {}", describe_number(out), expected));
  }
  // read_number gives the i64 kind to negative values alone, so each kind needs one bound. Taking
  // max as unsigned lets the full uint64_t range through.
  const bool fits = out.kind == Number::Kind::u64 ? out.u <= max : out.i >= min;
  if (!fits) return fail_here(fmt::format("invalid value: {}, expected {}", describe_number(out), expected));
  return true;
}

bool Reader::read_double(std::string_view expected, double& out) {
  Number n;
  if (!read_any_number(expected, n)) return false;
  // Integers are accepted too; above 2^53 they may be rounded to the nearest double.
  out = n.kind == Number::Kind::u64 ? static_cast<double>(n.u)
        : n.kind == Number::Kind::i64 ? static_cast<double>(n.i)
                                      : n.f;
  return true;
}

// --- strings ---

bool Reader::scan_hex(uint32_t& out) {
  if (size_ - at_ < 4) {
    // Moves to the end so that the error points at where the input stops, not at the start of the
    // escape.
    at_ = size_;
    return fail_here(std::string(kEofString));
  }
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const int v = hex_value(data_[at_++]);
    if (v < 0) return fail_here(std::string(kInvalidEscape));
    // Each digit shifts the earlier ones up by four bits: "00e9" gives 0xE9.
    out = out << 4 | static_cast<uint32_t>(v);
  }
  return true;
}

// After a backslash. With `keep`, appends the decoded character to scratch_ and insists on
// paired surrogates; a skipped string only needs well-formed escapes.
bool Reader::scan_escape(bool keep) {
  if (at_ == size_) return fail_here(std::string(kEofString));
  const char c = data_[at_++];
  char plain = 0;
  switch (c) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': break;
    default: return fail_here(std::string(kInvalidEscape));
  }
  if (c != 'u') {
    if (keep) scratch_ += plain;
    return true;
  }
  uint32_t unit = 0;
  if (!scan_hex(unit)) return false;
  if (!keep) return true;
  // A low surrogate may not come first; it is valid only as the second half read below.
  if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_here(std::string(kLoneSurrogate));
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    for (char expected : {'\\', 'u'}) {
      if (at_ == size_) return fail_here(std::string(kEofString));
      if (data_[at_++] != expected) return fail_here("unexpected end of hex escape");
    }
    uint32_t low = 0;
    if (!scan_hex(low)) return false;
    if (low < 0xDC00 || low > 0xDFFF) return fail_here(std::string(kLoneSurrogate));
    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(scratch_, unit);
  return true;
}

// After the opening quote. With `keep`, `out` is the decoded text (a view into the input, or into
// scratch_ when the string has escapes), checked to be UTF-8.
bool Reader::scan_string(std::string_view& out, bool keep) {
  // run marks the start of the bytes not yet copied to scratch_. Without escapes nothing is copied
  // at all.
  size_t run = at_;
  bool escaped = false;
  unsigned char seen = 0;  // the bits of every plain byte, to notice non-ASCII text cheaply
  for (;;) {
    while (at_ < size_) {
      const unsigned char b = static_cast<unsigned char>(data_[at_]);
      if (kStringStop[b]) break;
      seen |= b;
      ++at_;
    }
    if (at_ == size_) return fail_here(std::string(kEofString));
    const char b = data_[at_];
    if (b == '"') {
      const std::string_view piece(data_ + run, at_ - run);
      ++at_;
      if (!keep) return true;
      if (escaped) {
        scratch_.append(piece);
        // This view lasts until the next kept string with an escape, which clears scratch_.
        // Callers that need the text longer must copy it.
        out = scratch_;
      } else {
        out = piece;
      }
      // Pure ASCII skips the check. Decoded escapes need none of their own, because unpaired
      // surrogates were refused in scan_escape.
      if ((seen & 0x80) && !is_valid_utf8(out)) return fail_here("invalid unicode code point");
      return true;
    }
    if (b == '\\') {
      if (keep) {
        // Cleared at the first escape only; later ones add to the text decoded so far.
        if (!escaped) scratch_.clear();
        scratch_.append(data_ + run, at_ - run);
      }
      escaped = true;
      ++at_;
      if (!scan_escape(keep)) return false;
      run = at_;
      continue;
    }
    ++at_;
    return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

bool Reader::read_string(std::string& out) {
  const int c = peek();
  if (c < 0) return fail_peek(std::string(kEofValue));
  if (c != '"') return fail_invalid_type("a string");
  eat();
  std::string_view text;
  if (!scan_string(text, true)) return false;
  // Copies the text, so out does not depend on the input or on scratch_.
  out.assign(text);
  return true;
}

// Accepts a variant without data either as a bare string or as an object with one key whose value
// is null. On success index is the position in names; if a name is listed twice, the first one
// counts.
bool Reader::read_variant(const std::string_view* names, size_t count, size_t& index) {
  const auto name = [&](std::string_view expected_kind) {
    const int c = peek();
    if (c < 0) return fail_peek(std::string(kEofValue));
    if (c != '"') return fail_invalid_type(expected_kind);
    eat();
    std::string_view text;
    if (!scan_string(text, true)) return false;
    for (index = 0; index < count; ++index) {
      if (names[index] == text) return true;
    }
    // The unknown name comes from the input, so it goes through escape_for_log before it enters
    // the message.
    return fail_here(fmt::format("unknown variant `{}`, expected {}", escape_for_log(text), one_of(names, count)));
  };
  const int c = peek();
  // The expected kind can be empty here: a quote has been seen, so the type error that would use
  // it cannot occur.
  if (c == '"') return name("");
  if (c < 0) return fail_peek(std::string(kEofValue));
  if (c != '{') return fail_peek(std::string(kExpectedValue));
  // {"down": null}
  if (!begin_nested()) return false;
  eat();
  if (!name("variant identifier") || !object_colon()) return false;
  const int unit = peek();
  if (unit < 0) return fail_peek(std::string(kEofValue));
  if (unit != 'n') return fail_invalid_type("unit");
  eat();
  if (!expect_ident("ull")) return false;
  const int close = peek();
  if (close == '}') {
    eat();
    end_nested();
    return true;
  }
  // A second member is refused too: in {"down": null, "x": 1} the comma is found where the brace
  // must be.
  return fail_here(std::string(close < 0 ? kEofObject : kExpectedValue));
}

// --- arrays and objects ---

bool Reader::begin_nested() {
  // Counts down to zero, so a reader that starts with N allows N - 1 open levels. A successful
  // close must give the level back through end_nested.
  if (--depth_left_ == 0) return fail_peek("recursion limit exceeded");
  return true;
}

bool Reader::begin_array(std::string_view expected) {
  const int c = peek();
  if (c < 0) return fail_peek(std::string(kEofValue));
  if (c != '[') return fail_invalid_type(expected);
  if (!begin_nested()) return false;
  eat();
  return true;
}

// The step shared by arrays and objects. Returns 0 at the closer, which stays unread for the
// caller, 1 when an item should follow, and -1 after an error; next holds the byte the item starts
// with.
int Reader::separate(bool& first, char closer, std::string_view separator_error, int& next) {
  next = peek();
  if (next == static_cast<unsigned char>(closer)) return 0;
  if (next < 0) return fail_peek(std::string(closer == ']' ? kEofList : kEofObject)), -1;
  // After a comma, next can be the closer or the end of the input; the callers judge that, since
  // their messages differ. A comma before the first item is not taken here and fails later as the
  // start of an item.
  if (next == ',' && !first) {
    eat();
    next = peek();
  } else if (first) {
    first = false;
  } else {
    return fail_peek(std::string(separator_error)), -1;
  }
  return 1;
}

int Reader::next_element(bool& first) {
  int c = 0;
  const int step = separate(first, ']', "expected `,` or `]`", c);
  if (step <= 0) return step;
  // An empty or finished array returned 0 above, so a bracket seen here must follow a comma.
  if (c == ']') return fail_peek(std::string(kTrailingComma)), -1;
  if (c < 0) return fail_peek(std::string(kEofValue)), -1;
  return 1;
}

// Ends an array or object whose expected contents have been read. Leftover elements, as in [1,2,3]
// read as a pair, are reported as trailing characters, and [1,2,] as a trailing comma.
bool Reader::close(char closer) {
  const int c = peek();
  if (c == static_cast<unsigned char>(closer)) {
    eat();
    end_nested();
    return true;
  }
  if (c < 0) return fail_peek(std::string(closer == ']' ? kEofList : kEofObject));
  if (c == ',') {
    // An object's members are read up to its brace, so only an array gets here with more to come.
    if (closer == '}') return fail_peek(std::string(kTrailingComma));
    eat();
    if (peek() == ']') return fail_peek(std::string(kTrailingComma));
  }
  return fail_peek(std::string(kTrailingCharacters));
}

// Returns 0 on failure, 1 for an object with named fields and 2 for an array with the fields in
// order. Either way one nesting level is taken.
int Reader::begin_record(std::string_view name) {
  const int c = peek();
  if (c < 0) return fail_peek(std::string(kEofValue)), 0;
  if (c != '{' && c != '[') return fail_invalid_type(record_expectation(name)), 0;
  if (!begin_nested()) return 0;
  eat();
  return c == '{' ? 1 : 2;
}

// Uses the results of separate: 1 with a key, 0 at the closing brace, -1 after an error. The colon
// is still unread. A key with escapes is a view into scratch_, so it must be used before another
// string is read.
int Reader::next_key(bool& first, std::string_view& key) {
  int c = 0;
  const int step = separate(first, '}', "expected `,` or `}`", c);
  if (step <= 0) return step;
  if (c == '"') {
    eat();
    return scan_string(key, true) ? 1 : -1;
  }
  if (c == '}') return fail_peek(std::string(kTrailingComma)), -1;
  if (c < 0) return fail_peek(std::string(kEofValue)), -1;
  return fail_peek("key must be a string"), -1;
}

bool Reader::object_colon() {
  const int c = peek();
  if (c == ':') {
    eat();
    return true;
  }
  return fail_peek(std::string(c < 0 ? kEofObject : "expected `:`"));
}

// Skips one well-formed value of any kind without keeping it; iterative, so only the depth
// limit bounds the nesting.
bool Reader::skip_value() {
  // Holds one closer for each open level. begin_nested is asked before each store, so the depth
  // limit must not allow more than 128 levels here.
  std::array<char, 128> open{};  // the closers of the enclosing arrays and objects
  size_t depth = 0;
  // After an object's '{' or ',': a key and its colon.
  const auto key = [&] {
    const int c = peek();
    if (c < 0) return fail_peek(std::string(kEofObject));
    if (c != '"') return fail_peek("key must be a string");
    eat();
    std::string_view ignored;
    return scan_string(ignored, false) && object_colon();
  };
  for (;;) {
    // A value.
    const int c = peek();
    switch (c) {
      case -1: return fail_peek(std::string(kEofValue));
      case 'n': eat(); if (!expect_ident("ull")) return false; break;
      case 't': eat(); if (!expect_ident("rue")) return false; break;
      case 'f': eat(); if (!expect_ident("alse")) return false; break;
      case '"': {
        eat();
        std::string_view ignored;
        if (!scan_string(ignored, false)) return false;
        break;
      }
      case '[':
      case '{': {
        if (!begin_nested()) return false;
        eat();
        const char closer = c == '[' ? ']' : '}';
        open[depth++] = closer;
        const int next = peek();
        // Empty containers close at once, because the loop below expects a finished value before a
        // closer.
        if (next == closer) {
          eat();
          end_nested();
          --depth;
          break;
        }
        if (next < 0) return fail_peek(std::string(c == '[' ? kEofList : kEofObject));
        if (c == '{' && !key()) return false;
        // Goes back for the first element or member value. For {"a":[1,{}]} the stack grows to
        // "}", then "}]", then "}]}" and empties again from the right.
        continue;
      }
      default: {
        if (c != '-' && !is_digit(static_cast<char>(c))) return fail_peek(std::string(kExpectedValue));
        Number ignored;
        // Without conversion a number beyond the range of double is skipped like any other.
        if (!read_number(ignored, false)) return false;
      }
    }
    // After a value: close what ends here, or go on after a comma.
    for (;;) {
      // With nothing left open, the value just read was the one to skip; what follows it stays
      // unread.
      if (depth == 0) return true;
      const char closer = open[depth - 1];
      const int next = peek();
      if (next == closer) {
        eat();
        end_nested();
        --depth;
        // A closed container is itself a finished value of the one around it, so the same
        // questions are asked again one level up.
        continue;
      }
      if (next == ',') {
        eat();
        // Checked before the next item is read, which would otherwise report the closer as a
        // missing value or key.
        if (peek() == closer) return fail_peek(std::string(kTrailingComma));
        if (closer == '}' && !key()) return false;
        break;
      }
      if (next < 0) return fail_peek(std::string(closer == ']' ? kEofList : kEofObject));
      return fail_peek(closer == ']' ? "expected `,` or `]`" : "expected `,` or `}`");
    }
  }
}

// To be called after the outermost value: the value readers stop behind what they consume, so "1
// 2" would otherwise pass as 1.
bool Reader::end_of_input() {
  if (peek() >= 0) return fail_peek(std::string(kTrailingCharacters));
  return true;
}

}  // namespace detail
}  // namespace qlm::base::json
