#pragma once
// The two walkers of a kind's field list: FieldReader fills a value from a payload, FieldWriter
// appends a value's fields. The packet codecs of both directions are built from them, so every
// kind's layout is written down once (its `fields`). Included by the codec sources only.

#include <array>
#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "proto/frame.hpp"
#include "proto/wire.hpp"

namespace qlm::proto::detail {

template <class T, class Io>
concept Record = requires(T& value, Io& io) {
  value.fields(io);
};

// Byte lists and bool lists have primitives of their own; other vectors are lists of entries.
template <class L>
concept EntryList = requires(L& list) {
  typename L::value_type;
  list.emplace_back();
  list.reserve(size_t{1});
}
&&!std::same_as<L, Bytes> && !std::same_as<L, std::vector<bool>>;

// Pixels of an image field: width × height × 4 bytes, where a side below 1 counts as 0.
constexpr uint64_t image_byte_count(int32_t width, int32_t height) {
  const uint64_t w = width < 1 ? 0 : static_cast<uint64_t>(width);
  const uint64_t h = height < 1 ? 0 : static_cast<uint64_t>(height);
  return w * h * 4;
}

// Reads fields in order until the first failure, which it keeps; later fields are skipped.
class FieldReader {
 public:
  explicit FieldReader(ByteView payload) : in_(payload) {}

  bool failed() const { return failed_; }
  const WireError& error() const { return error_; }

  template <class... T>
  void operator()(T&... values) {
    (read(values), ...);
  }

  void short_bytes(Bytes& v) { take(in_.read_short_byte_list(), v); }
  void bytes_u32(Bytes& v) { take(in_.read_byte_list_u32(), v); }
  void long_text(std::string& v) { take(in_.read_long_text(), v); }
  void rest(Bytes& v) { take(in_.read_exact(in_.remaining()), v); }

  template <EntryList L>
  void short_list(L& v) {
    if (failed()) return;
    auto count = in_.read_short_list_count();
    if (!count) return fail(count.error());
    read_entries(v, *count);
  }

  // Present exactly when bytes remain; once present, every part of it is required.
  template <class T>
  void tail(std::optional<T>& v) {
    if (failed() || in_.at_end()) return;
    read(v.emplace());
  }

  template <class A, class B>
  void either(bool second, std::variant<A, B>& v) {
    if (second)
      read_alternative<1>(v);
    else
      read_alternative<0>(v);
  }

  void image(int32_t& width, int32_t& height, Bytes& pixels) {
    read(width);
    read(height);
    if (!failed()) take(in_.read_exact(image_byte_count(width, height)), pixels);
  }

 private:
  template <class R, class T>
  void take(R&& result, T& out) {
    if (failed()) return;
    if (result)
      out = std::move(*result);
    else
      fail(result.error());
  }
  // Reads into the variant's alternative I, switching to it only when it holds another one.
  template <size_t I, class Variant>
  void read_alternative(Variant& v) {
    if (v.index() != I) v.template emplace<I>();
    read(*std::get_if<I>(&v));
  }

  void fail(const WireError& e) {
    error_ = e;
    failed_ = true;
  }

  void read(uint8_t& v) { take(in_.read_byte(), v); }
  void read(bool& v) { take(in_.read_bool(), v); }
  void read(uint16_t& v) { take(in_.read_u16(), v); }
  void read(int16_t& v) { take(in_.read_i16(), v); }
  void read(int32_t& v) { take(in_.read_i32(), v); }
  void read(uint32_t& v) { take(in_.read_u32(), v); }
  void read(float& v) { take(in_.read_f32(), v); }
  void read(std::string& v) { take(in_.read_string(), v); }
  void read(Bytes& v) { take(in_.read_byte_list(), v); }
  void read(std::vector<bool>& v) { take(in_.read_bool_list(), v); }

  template <class T>
  requires Record<T, FieldReader>
  void read(T& v) {
    if (!failed()) v.fields(*this);
  }

  template <EntryList L>
  void read(L& v) {
    if (failed()) return;
    auto count = in_.read_list_count();
    if (!count) return fail(count.error());
    read_entries(v, *count);
  }

  template <EntryList L>
  void read_entries(L& v, size_t count) {
    v.clear();
    v.reserve(in_.reservation(count));
    for (size_t i = 0; i < count && !failed(); ++i) read(new_entry(v));
  }

  // A fresh entry at the end of the list. Large entries are built from T{}: value-initialising
  // them would first zero every byte, inline storage included.
  template <EntryList L>
  static typename L::value_type& new_entry(L& v) {
    using T = typename L::value_type;
    if constexpr (sizeof(T) > 64)
      return v.emplace_back(T{});
    else
      return v.emplace_back();
  }

  WireReader in_;
  WireError error_;
  bool failed_ = false;
};

// Appends fields in order. It only reads the value; `fields` takes a mutable reference because
// the reader and the writer share it.
class FieldWriter {
 public:
  explicit FieldWriter(Bytes& out) : out_(out) {}

  template <class... T>
  void operator()(T&... values) {
    (write(values), ...);
  }

  void short_bytes(const Bytes& v) { out_.write_short_byte_list(v); }
  void bytes_u32(const Bytes& v) { out_.write_byte_list_u32(v); }
  void long_text(const std::string& v) { out_.write_long_text(v); }
  void rest(const Bytes& v) { out_.write_raw(v); }

  template <EntryList L>
  void short_list(L& v) {
    out_.write_byte(static_cast<uint8_t>(v.size()));
    for (auto& entry : v) write(entry);
  }

  template <class T>
  void tail(std::optional<T>& v) {
    if (v) write(*v);
  }

  // Writes the form that `second` asks for; a value held in the other form writes its default,
  // so the stream stays readable.
  template <class A, class B>
  void either(bool second, std::variant<A, B>& v) {
    if (second) {
      B* b = std::get_if<1>(&v);
      B fallback{};
      write(b ? *b : fallback);
    } else {
      A* a = std::get_if<0>(&v);
      A fallback{};
      write(a ? *a : fallback);
    }
  }

  void image(int32_t& width, int32_t& height, Bytes& pixels) {
    write(width);
    write(height);
    out_.write_raw(pixels);
  }

 private:
  void write(uint8_t v) { out_.write_byte(v); }
  void write(bool v) { out_.write_bool(v); }
  void write(uint16_t v) { out_.write_u16(v); }
  void write(int16_t v) { out_.write_i16(v); }
  void write(int32_t v) { out_.write_i32(v); }
  void write(uint32_t v) { out_.write_u32(v); }
  void write(float v) { out_.write_f32(v); }
  void write(const std::string& v) { out_.write_string(v); }
  void write(const Bytes& v) { out_.write_byte_list(v); }
  void write(const std::vector<bool>& v) { out_.write_bool_list(v); }

  template <class T>
  requires Record<T, FieldWriter>
  void write(T& v) { v.fields(*this); }

  template <EntryList L>
  void write(L& v) {
    out_.write_u16(static_cast<uint16_t>(v.size()));
    for (auto& entry : v) write(entry);
  }

  WireWriter out_;
};

// Adds up the heap that a decoded value holds beyond its own size, each allocation with the
// allocator's bookkeeping: what a packet costs once decoded, which can be many times its bytes on
// the wire (a stat of five bytes takes a whole entry).
class HeapSizer {
 public:
  size_t bytes() const { return bytes_; }

  template <class... T>
  void operator()(T&... values) {
    (add(values), ...);
  }

  void short_bytes(const Bytes& v) { add(v); }
  void bytes_u32(const Bytes& v) { add(v); }
  void long_text(const std::string& v) { add(v); }
  void rest(const Bytes& v) { add(v); }

  template <EntryList L>
  void short_list(L& v) {
    add(v);
  }

  template <class T>
  void tail(std::optional<T>& v) {
    if (v) add(*v);
  }

  template <class A, class B>
  void either(bool, std::variant<A, B>& v) {
    std::visit([&](auto& held) { add(held); }, v);
  }

  void image(int32_t&, int32_t&, Bytes& pixels) { add(pixels); }

 private:
  static constexpr size_t kAllocationOverhead = 16;

  // Whether a container keeps its elements inside itself (a short string, a small vector).
  template <class C>
  static bool holds_inline(const C& container) {
    const auto* data = reinterpret_cast<const unsigned char*>(container.data());
    const auto* self = reinterpret_cast<const unsigned char*>(&container);
    return data >= self && data < self + sizeof(C);
  }
  template <class C>
  void allocation(const C& container, size_t bytes) {
    if (bytes > 0 && !holds_inline(container)) bytes_ += bytes + kAllocationOverhead;
  }

  template <class T>
  requires std::is_arithmetic_v<T>
  void add(T&) {}
  void add(const std::string& v) { allocation(v, v.capacity() + 1); }
  void add(const Bytes& v) { allocation(v, v.capacity()); }
  void add(const std::vector<bool>& v) {
    if (v.capacity() > 0) bytes_ += v.capacity() / 8 + kAllocationOverhead;
  }

  template <class T>
  requires Record<T, HeapSizer>
  void add(T& v) { v.fields(*this); }

  template <EntryList L>
  void add(L& v) {
    allocation(v, v.capacity() * sizeof(typename L::value_type));
    for (auto& entry : v) add(entry);
  }

  size_t bytes_ = 0;
};

template <class Kind>
size_t heap_size(const Kind& kind) {
  HeapSizer sizer;
  // The sizer never changes the value, as the writer does not.
  const_cast<Kind&>(kind).fields(sizer);
  return sizer.bytes();
}

template <class Kind>
void write_fields(const Kind& kind, Bytes& out) {
  FieldWriter writer(out);
  // The writer never changes the value (see FieldWriter).
  const_cast<Kind&>(kind).fields(writer);
}

template <class Kind>
WireResult<Kind> read_fields(ByteView payload) {
  Kind kind;
  FieldReader reader(payload);
  kind.fields(reader);
  if (reader.failed()) return reader.error();
  return kind;
}

template <class Kind>
concept HasWireId = requires {
  Kind::wire_id;
};

// For each of the 256 packet ids, the reader of the kind bound to it, or none.
template <class Packet>
using KindReader = WireResult<Packet> (*)(ByteView);

// Flattened: the whole walk of a kind's fields becomes one function without calls per field.
template <class Packet, class Kind>
[[gnu::flatten]] WireResult<Packet> read_kind(ByteView payload) {
  auto kind = read_fields<Kind>(payload);
  if (!kind) return kind.error();
  return Packet(std::in_place_type<Kind>, std::move(*kind));
}

template <class Packet, size_t... I>
constexpr std::array<KindReader<Packet>, 256> make_reader_table(std::index_sequence<I...>) {
  std::array<KindReader<Packet>, 256> table{};
  auto bind = [&]<class Kind>(std::type_identity<Kind>) {
    if constexpr (HasWireId<Kind>) table[Kind::wire_id] = &read_kind<Packet, Kind>;
  };
  (bind(std::type_identity<std::variant_alternative_t<I, Packet>>{}), ...);
  return table;
}

template <class Packet>
inline constexpr auto reader_table =
    make_reader_table<Packet>(std::make_index_sequence<std::variant_size_v<Packet>>{});

template <class Packet>
Bytes encode_packet(const Packet& packet, uint8_t id) {
  Bytes out;
  out.reserve(64);
  begin_frame(out);
  std::visit([&](const auto& kind) { write_fields(kind, out); }, packet);
  finish_frame(out, id);
  return out;
}

}  // namespace qlm::proto::detail
