/*
 * Supplies the error texts, the conversion of received bytes to UTF-8, and the writers that put a
 * count before their data. The reader's string methods call text_from_wire only after the length
 * check, so it needs no bounds check of its own. Writers append the count first and the bytes
 * after it, to the list the WireWriter refers to.
 */
#include "proto/wire.hpp"

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace qlm::proto {
namespace {

// ORs the bytes together, so the top bit survives if one byte has it. An empty range counts as
// ASCII.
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

std::string text_from_wire(const uint8_t* bytes, size_t count) {
  // Names and chat are nearly always ASCII; only other text pays for the UTF-8 check.
  if (is_ascii(bytes, count)) return std::string(reinterpret_cast<const char*>(bytes), count);
  return base::decode_utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes), count));
}

void WireWriter::write_string(std::string_view text) {
  // The clamped size serves as both count and copy length, so they agree: 70,000 bytes give FF FF
  // and 65,535 bytes.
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
