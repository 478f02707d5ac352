#include "proto/wire.hpp"

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace qlm::proto {
namespace {

bool is_ascii(const uint8_t* p, size_t n) {
  uint8_t any = 0;
  for (size_t i = 0; i < n; ++i) any |= p[i];
  return any < 0x80;
}

}  // namespace

std::string WireError::text() const {
  switch (kind) {
    case Kind::EndedEarly:
      return fmt::format("message ended early: needed {} more bytes at offset {}", needed, offset);
    case Kind::NegativeLength:
      return fmt::format("negative length {}", value);
  }
  return {};
}

WireResult<std::string> WireReader::read_text(uint64_t count) {
  if (count > remaining()) return WireError::ended_early(pos_, count - remaining());
  const uint8_t* p = data_ + pos_;
  pos_ += count;
  // Names and chat are nearly always ASCII; only other text pays for the UTF-8 check.
  if (is_ascii(p, count)) return std::string(reinterpret_cast<const char*>(p), count);
  return base::decode_utf8_lossy(std::string_view(reinterpret_cast<const char*>(p), count));
}

WireResult<std::string> WireReader::read_string() {
  auto count = read_u16();
  if (!count) return count.error();
  return read_text(*count);
}

WireResult<std::string> WireReader::read_long_text() {
  auto count = read_i32();
  if (!count) return count.error();
  if (*count < 0) return WireError::negative_length(*count);
  return read_text(static_cast<uint64_t>(*count));
}

// Byte lists are read byte by byte: running out reports the payload's end, one byte short.
WireResult<Bytes> WireReader::read_counted_bytes(uint64_t count) {
  if (count > remaining()) return WireError::ended_early(size_, 1);
  Bytes out(data_ + pos_, data_ + pos_ + count);
  pos_ += count;
  return out;
}

WireResult<Bytes> WireReader::read_byte_list() {
  auto count = read_list_count();
  if (!count) return count.error();
  return read_counted_bytes(*count);
}

WireResult<Bytes> WireReader::read_short_byte_list() {
  auto count = read_short_list_count();
  if (!count) return count.error();
  return read_counted_bytes(*count);
}

WireResult<Bytes> WireReader::read_byte_list_u32() {
  auto count = read_u32();
  if (!count) return count.error();
  return read_counted_bytes(*count);
}

WireResult<std::vector<bool>> WireReader::read_bool_list() {
  auto count = read_list_count();
  if (!count) return count.error();
  if (*count > remaining()) return WireError::ended_early(size_, 1);
  std::vector<bool> out(*count);
  for (size_t i = 0; i < *count; ++i) out[i] = data_[pos_ + i] != 0;
  pos_ += *count;
  return out;
}

WireResult<Bytes> WireReader::read_exact(uint64_t count) {
  if (count > remaining()) return WireError::ended_early(pos_, count - remaining());
  Bytes out(data_ + pos_, data_ + pos_ + count);
  pos_ += count;
  return out;
}

void WireWriter::write_string(std::string_view text) {
  const size_t n = std::min<size_t>(text.size(), 0xFFFF);
  write_u16(static_cast<uint16_t>(n));
  out_.insert(out_.end(), text.begin(), text.begin() + n);
}

void WireWriter::write_long_text(std::string_view text) {
  write_u32(static_cast<uint32_t>(text.size()));
  out_.insert(out_.end(), text.begin(), text.end());
}

void WireWriter::write_byte_list(ByteView bytes) {
  write_u16(static_cast<uint16_t>(bytes.size()));
  write_raw(bytes);
}

void WireWriter::write_short_byte_list(ByteView bytes) {
  write_byte(static_cast<uint8_t>(bytes.size()));
  write_raw(bytes);
}

void WireWriter::write_byte_list_u32(ByteView bytes) {
  write_u32(static_cast<uint32_t>(bytes.size()));
  write_raw(bytes);
}

void WireWriter::write_bool_list(const std::vector<bool>& values) {
  write_u16(static_cast<uint16_t>(values.size()));
  for (bool v : values) write_bool(v);
}

}  // namespace qlm::proto
