#pragma once
// The primitive encodings of the game protocol: a reader over one payload that fails with a
// WireError, and writers that append big-endian fields to a byte list.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qlm::proto {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// Why a payload could not be read. Offsets count from the start of the payload.
struct WireError {
  enum class Kind : uint8_t { EndedEarly, NegativeLength };
  Kind kind = Kind::EndedEarly;
  uint64_t offset = 0;  // EndedEarly
  uint64_t needed = 0;  // EndedEarly
  int64_t value = 0;    // NegativeLength: the count as read, sign-extended

  static WireError ended_early(uint64_t offset, uint64_t needed) {
    return {Kind::EndedEarly, offset, needed, 0};
  }
  static WireError negative_length(int64_t value) { return {Kind::NegativeLength, 0, 0, value}; }

  std::string text() const;
  bool operator==(const WireError&) const = default;
};

// A value or the WireError that stopped it.
template <class T>
class [[nodiscard]] WireResult {
 public:
  WireResult(T value) : value_(std::move(value)) {}
  WireResult(WireError error) : error_(error), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return !failed_; }
  T& operator*() & { return value_; }
  const T& operator*() const& { return value_; }
  T&& operator*() && { return std::move(value_); }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  const WireError& error() const { return error_; }

 private:
  T value_{};
  WireError error_{};
  bool failed_ = false;
};

// The bytes of a wire text as UTF-8: invalid sequences become U+FFFD.
std::string text_from_wire(const uint8_t* bytes, size_t count);

// Reads the fields of one payload in order. Every read either returns its value and advances,
// or fails without advancing (lists and strings may have consumed their count). Everything is
// inline, so a decoder keeps the read position in a register.
class WireReader {
 public:
  explicit WireReader(ByteView payload) : data_(payload.data()), size_(payload.size()) {}

  size_t position() const { return pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - pos_; }
  bool at_end() const { return pos_ == size_; }

  // Room to reserve for a list of `count` entries: never more than the bytes left, so a forged
  // count cannot make the reader allocate more than the frame holds.
  size_t reservation(size_t count) const { return std::min(count, remaining()); }

  WireResult<uint8_t> read_byte() { return read_be<uint8_t>(); }
  WireResult<bool> read_bool() { return read_be<bool>(); }  // any non-zero byte is true
  WireResult<uint16_t> read_u16() { return read_be<uint16_t>(); }
  WireResult<int16_t> read_i16() { return read_be<int16_t>(); }
  WireResult<int32_t> read_i32() { return read_be<int32_t>(); }
  WireResult<uint32_t> read_u32() { return read_be<uint32_t>(); }
  WireResult<float> read_f32() { return read_be<float>(); }

  // Strings: u16 byte count, then UTF-8 read with replacement characters.
  WireResult<std::string> read_string();
  // Long text: signed 32-bit byte count, then UTF-8 read with replacement characters.
  WireResult<std::string> read_long_text();

  // Byte lists: i16 count (negative fails), u8 count, and the u32 count of the greeting.
  WireResult<Bytes> read_byte_list();
  WireResult<Bytes> read_short_byte_list();
  WireResult<Bytes> read_byte_list_u32();
  WireResult<std::vector<bool>> read_bool_list();

  // The count of a list (signed 16-bit, negative fails) and of a short list (unsigned 8-bit).
  WireResult<size_t> read_list_count() {
    auto count = read_i16();
    if (!count) return count.error();
    if (*count < 0) return WireError::negative_length(*count);
    return static_cast<size_t>(*count);
  }
  WireResult<size_t> read_short_list_count() {
    auto n = read_byte();
    if (!n) return n.error();
    return size_t{*n};
  }

  // Exactly `count` raw bytes; fewer fail with EndedEarly at the current position.
  WireResult<Bytes> read_exact(uint64_t count);

 private:
  WireError short_by(size_t width) const { return WireError::ended_early(pos_, width - remaining()); }

  template <class T>
  WireResult<T> read_be() {
    if (remaining() < sizeof(T)) return short_by(sizeof(T));
    T value;
    load(value);
    return value;
  }

  // Takes one value at the read position; the caller has checked that it fits.
  template <class T>
  void load(T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      value = data_[pos_] != 0;
    } else if constexpr (sizeof(T) == 1) {
      value = static_cast<T>(data_[pos_]);
    } else {
      using Raw = std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>;
      Raw raw;
      std::memcpy(&raw, data_ + pos_, sizeof raw);
      if constexpr (std::endian::native == std::endian::little) raw = byteswap(raw);
      if constexpr (std::is_floating_point_v<T>)
        value = std::bit_cast<T>(raw);
      else
        value = static_cast<T>(raw);
    }
    pos_ += sizeof(T);
  }

  template <class U>
  static U byteswap(U v) {
    if constexpr (sizeof(U) == 2)
      return static_cast<U>(__builtin_bswap16(v));
    else
      return static_cast<U>(__builtin_bswap32(v));
  }

  WireResult<std::string> read_text(uint64_t count);
  WireResult<Bytes> read_counted_bytes(uint64_t count);

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

inline WireResult<std::string> WireReader::read_text(uint64_t count) {
  if (count > remaining()) return WireError::ended_early(pos_, count - remaining());
  const uint8_t* p = data_ + pos_;
  pos_ += count;
  return text_from_wire(p, count);
}

inline WireResult<std::string> WireReader::read_string() {
  auto count = read_u16();
  if (!count) return count.error();
  return read_text(*count);
}

inline WireResult<std::string> WireReader::read_long_text() {
  auto count = read_i32();
  if (!count) return count.error();
  if (*count < 0) return WireError::negative_length(*count);
  return read_text(static_cast<uint64_t>(*count));
}

// Byte lists are read byte by byte: running out reports the payload's end, one byte short.
inline WireResult<Bytes> WireReader::read_counted_bytes(uint64_t count) {
  if (count > remaining()) return WireError::ended_early(size_, 1);
  Bytes out(data_ + pos_, data_ + pos_ + count);
  pos_ += count;
  return out;
}

inline WireResult<Bytes> WireReader::read_byte_list() {
  auto count = read_list_count();
  if (!count) return count.error();
  return read_counted_bytes(*count);
}

inline WireResult<Bytes> WireReader::read_short_byte_list() {
  auto count = read_short_list_count();
  if (!count) return count.error();
  return read_counted_bytes(*count);
}

inline WireResult<Bytes> WireReader::read_byte_list_u32() {
  auto count = read_u32();
  if (!count) return count.error();
  return read_counted_bytes(*count);
}

inline WireResult<std::vector<bool>> WireReader::read_bool_list() {
  auto count = read_list_count();
  if (!count) return count.error();
  if (*count > remaining()) return WireError::ended_early(size_, 1);
  std::vector<bool> out(*count);
  for (size_t i = 0; i < *count; ++i) out[i] = data_[pos_ + i] != 0;
  pos_ += *count;
  return out;
}

inline WireResult<Bytes> WireReader::read_exact(uint64_t count) {
  if (count > remaining()) return WireError::ended_early(pos_, count - remaining());
  Bytes out(data_ + pos_, data_ + pos_ + count);
  pos_ += count;
  return out;
}

// Appends big-endian fields to a byte list. Writers never fail; counts that do not fit their
// field keep their low bits (callers keep lists within their count's range).
class WireWriter {
 public:
  explicit WireWriter(Bytes& out) : out_(out) {}

  void write_byte(uint8_t v) { out_.push_back(v); }
  void write_bool(bool v) { out_.push_back(v ? 1 : 0); }
  void write_u16(uint16_t v) { put_be(v); }
  void write_i16(int16_t v) { put_be(static_cast<uint16_t>(v)); }
  void write_i32(int32_t v) { put_be(static_cast<uint32_t>(v)); }
  void write_u32(uint32_t v) { put_be(v); }
  void write_f32(float v) { put_be(std::bit_cast<uint32_t>(v)); }

  // A text longer than 65,535 bytes is cut to its first 65,535 bytes.
  void write_string(std::string_view text);
  void write_long_text(std::string_view text);
  void write_byte_list(ByteView bytes);        // low 16 bits of the length as the count
  void write_short_byte_list(ByteView bytes);  // low 8 bits of the length as the count
  void write_byte_list_u32(ByteView bytes);    // low 32 bits of the length as the count
  void write_bool_list(const std::vector<bool>& values);
  void write_raw(ByteView bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

 private:
  template <class U>
  void put_be(U v) {
    uint8_t b[sizeof(U)];
    for (size_t i = 0; i < sizeof(U); ++i) b[i] = static_cast<uint8_t>(v >> (8 * (sizeof(U) - 1 - i)));
    out_.insert(out_.end(), b, b + sizeof(U));
  }

  Bytes& out_;
};

}  // namespace qlm::proto
