#pragma once
// The program's one JSON reader and writer, for its own records: the asset manifest, the release
// manifest and the resume record.
//
// A record describes itself once, declaratively, next to the code that reads it: an overload of
// `describe_json` for `json::Tag<T>` in the record's own namespace (found by argument-dependent
// lookup; it may live in a .cpp file, before the call of json::read):
//
//   struct ImageSetDef { std::string name; std::optional<std::string> file; uint32_t w = 0, h = 0; };
//   constexpr auto describe_json(json::Tag<ImageSetDef>) {
//     return json::record("ImageSetDef",
//                         json::required("name", &ImageSetDef::name),
//                         json::optional("file", &ImageSetDef::file),  // may be absent or null
//                         json::required("w", &ImageSetDef::w),
//                         json::required("h", &ImageSetDef::h));
//   }
//   enum class Dir { right, down };
//   constexpr auto describe_json(json::Tag<Dir>) {
//     return json::enumeration(json::variant("right", Dir::right), json::variant("down", Dir::down));
//   }
//
//   Result<Manifest, json::JsonError> manifest = json::read<Manifest>(bytes);
//   std::string line = json::write(resume);
//
// Member types: std::string (a JSON string), bool, the integer types (a JSON integer in the type's
// range), float and double (any JSON number), std::optional<T> (null or a T), std::vector<T> (an
// array), std::pair / std::tuple (an array of exactly that many elements), described records
// (an object, or an array of the values in field order) and described enumerations (a string
// naming a variant, or an object {"variant": null}).
//
// Fields: `required` must be present; `optional` (a std::optional member) may be absent in an
// object and then reads as absent, but must be given (possibly as null) in the array form;
// `defaulted` may be absent in an object and may be left off at the end of the array form, and then
// keeps the value the record is default-constructed with.
//
// Reading is strict RFC 8259 over the bytes as they are (no byte-order mark is skipped; text must
// be UTF-8). Keys are compared byte for byte after unescaping; unknown keys are skipped with their
// value, which must still be well-formed; a known key given twice is an error; the first missing
// required field in field order is named; after the value only white space may follow. Nesting
// deeper than 127 arrays and objects is refused. The first error ends the read and nothing of a
// partly read record is returned. Error messages are those of JsonError below, positioned by
// line and column; they never quote a string value of the input (a record may hold a password),
// except the unknown name of an enumeration, with its control characters escaped.
//
// Writing gives the compact form: no white space, keys in field order, absent optionals as null,
// strings escaped as JSON requires (", \, \b \t \n \f \r, other control characters as \u00xx)
// with all other UTF-8 unchanged (invalid bytes become U+FFFD), integers in decimal, floats in
// their shortest round-trip form (null when not finite).

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace qlm::base::json {

// A read error: the message ("missing field `fonts`", "invalid type: integer `5`, expected a
// string", "trailing characters", "EOF while parsing a value", ...) and where reading stopped.
// The line counts from 1; the column is the number of bytes of that line before the position.
struct JsonError {
  std::string message;
  uint32_t line = 1;
  uint32_t column = 0;

  // "{message} at line {line} column {column}"
  std::string text() const;
  bool operator==(const JsonError&) const = default;
};

template <class T>
struct Tag {};

enum class Presence : uint8_t { required, optional, defaulted };

template <class Owner, class Member>
struct Field {
  std::string_view key;
  Member Owner::*member;
  Presence presence;
};

template <class Owner, class Member>
constexpr Field<Owner, Member> required(std::string_view key, Member Owner::*member) {
  return {key, member, Presence::required};
}
template <class Owner, class Member>
constexpr Field<Owner, std::optional<Member>> optional(std::string_view key,
                                                       std::optional<Member> Owner::*member) {
  return {key, member, Presence::optional};
}
template <class Owner, class Member>
constexpr Field<Owner, Member> defaulted(std::string_view key, Member Owner::*member) {
  return {key, member, Presence::defaulted};
}

template <class Owner, class... Members>
struct RecordDesc {
  std::string_view name;  // "Manifest" gives the texts "struct Manifest" and "... with 10 elements"
  std::tuple<Field<Owner, Members>...> fields;
};

template <class Owner, class... Members>
constexpr RecordDesc<Owner, Members...> record(std::string_view name, Field<Owner, Members>... fields) {
  static_assert(sizeof...(Members) > 0 && sizeof...(Members) <= 64, "a record has 1 to 64 fields");
  return {name, {fields...}};
}

template <class E>
struct Variant {
  std::string_view name;
  E value;
};

template <class E>
constexpr Variant<E> variant(std::string_view name, E value) {
  return {name, value};
}

template <class E, size_t N>
struct EnumDesc {
  std::array<Variant<E>, N> variants;
};

template <class E, class... More>
constexpr EnumDesc<E, 1 + sizeof...(More)> enumeration(Variant<E> first, More... more) {
  return {{first, more...}};
}

template <class T>
Result<T, JsonError> read(std::string_view bytes);

template <class T>
std::string write(const T& value);

// Appends `text` as a JSON string literal, quotes included.
void append_string(std::string& out, std::string_view text);

// Shortest text that reads back as the same number, in the program's float notation: "16.0",
// "0.001", "1e300", "1.5e-7".
std::string format_float(double value);
std::string format_float(float value);

// ---------------------------------------------------------------------------------------------
// Implementation. The byte-level reader lives in json.cpp; the templates below walk a record's
// description and call it.

namespace detail {

// A number as read: an integer that fits, or a double (fractions, exponents, integers beyond 64
// bits and "-0").
struct Number {
  enum class Kind : uint8_t { u64, i64, f64 } kind = Kind::u64;
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0;
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : data_(bytes.data()), size_(bytes.size()) {}

  // Skips white space; the next byte, or -1 at the end of the input.
  int peek() {
    while (at_ < size_) {
      const unsigned char c = static_cast<unsigned char>(data_[at_]);
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
      ++at_;
    }
    return -1;
  }
  void eat() { ++at_; }

  bool read_string(std::string& out);
  bool read_bool(bool& out);
  // An integer from `min` to `max`: a u64 or (when negative) an i64 Number.
  bool read_integer(int64_t min, uint64_t max, std::string_view expected, Number& out);
  bool read_double(std::string_view expected, double& out);
  // At "null": consumes it and returns true. Otherwise consumes nothing and returns false; check
  // failed() to tell a broken "nul" from another value.
  bool take_null();
  // Reads a described enumeration's variant name; `index` is its position in `names`.
  bool read_variant(const std::string_view* names, size_t count, size_t& index);

  // Arrays and objects. begin_* skips white space, checks the kind (an invalid-type error naming
  // `expected` otherwise) and the depth, and consumes the bracket.
  bool begin_array(std::string_view expected);
  // 1: an element follows, 0: the array ends (the bracket is left for end_array), -1: error.
  int next_element(bool& first);
  bool end_array() { return close(']'); }
  // For a record: '{' gives 1, '[' gives 2 (bracket consumed), anything else an error and 0.
  int begin_record(std::string_view name);
  // 1 with `key` (valid until the next string is read), 0 at the closing brace, -1 on error.
  int next_key(bool& first, std::string_view& key);
  bool object_colon();
  bool end_object() { return close('}'); }
  bool skip_value();
  bool end_of_input();

  // Record-level errors (missing or duplicate field, invalid length), positioned where the
  // record's reading stops: past the closing bracket when it is next.
  bool fail_in_record(std::string message, char closer);

  bool failed() const { return failed_; }
  JsonError take_error() { return std::move(error_); }

 private:
  bool fail_at(size_t index, std::string message);
  bool fail_here(std::string message) { return fail_at(at_, std::move(message)); }
  bool fail_peek(std::string message) { return fail_at(at_ + 1 < size_ ? at_ + 1 : size_, std::move(message)); }
  bool fail_invalid_type(std::string_view expected);
  bool expect_ident(std::string_view rest);
  // At '-' or a digit. Without `convert` only the syntax is checked (a skipped value).
  bool read_number(Number& out, bool convert = true);
  // Any JSON number; another value is an invalid-type error naming `expected`.
  bool read_any_number(std::string_view expected, Number& out);
  // After the opening quote; with `keep` the decoded, UTF-8-checked text goes to `out`.
  bool scan_string(std::string_view& out, bool keep);
  bool scan_escape(bool keep);
  bool scan_hex(uint32_t& out);
  // Before an array element or object member: 0 at `closer`, 1 past the separating comma (or at
  // the first entry) with the next byte in `next`, -1 on error.
  int separate(bool& first, char closer, std::string_view separator_error, int& next);
  // At the closing bracket of an array or object that has been read in full.
  bool close(char closer);
  bool begin_nested();
  void end_nested() { ++depth_left_; }

  const char* data_;
  size_t size_;
  size_t at_ = 0;
  int depth_left_ = 128;
  bool failed_ = false;
  std::string scratch_;  // a string with escapes, decoded
  JsonError error_;
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_tuple : std::false_type {};
template <class A, class B>
struct is_tuple<std::pair<A, B>> : std::true_type {};
template <class... A>
struct is_tuple<std::tuple<A...>> : std::true_type {};
template <class T>
struct is_record_desc : std::false_type {};
template <class O, class... M>
struct is_record_desc<RecordDesc<O, M...>> : std::true_type {};
template <class T>
struct is_enum_desc : std::false_type {};
template <class E, size_t N>
struct is_enum_desc<EnumDesc<E, N>> : std::true_type {};

template <class T>
concept Described = requires { describe_json(Tag<T>{}); };
template <class T>
concept DescribedRecord = Described<T> && is_record_desc<decltype(describe_json(Tag<T>{}))>::value;
template <class T>
concept DescribedEnum = Described<T> && is_enum_desc<decltype(describe_json(Tag<T>{}))>::value;

template <class I>
constexpr std::string_view integer_name() {
  if constexpr (std::is_signed_v<I>) {
    return sizeof(I) == 1 ? "i8" : sizeof(I) == 2 ? "i16" : sizeof(I) == 4 ? "i32" : "i64";
  } else {
    return sizeof(I) == 1 ? "u8" : sizeof(I) == 2 ? "u16" : sizeof(I) == 4 ? "u32" : "u64";
  }
}

std::string record_expectation(std::string_view name);               // "struct Manifest"
std::string record_length_text(std::string_view name, size_t count);  // "struct Manifest with 10 elements"
std::string tuple_expectation(size_t size);                           // "a tuple of size 2"
std::string invalid_length(size_t index, std::string_view expected);
std::string duplicate_field(std::string_view key);
std::string missing_field(std::string_view key);

template <class T>
bool read_value(Reader& r, T& out);

// The keys and presences of a record's fields, as arrays for the runtime look-ups.
template <class Desc, size_t... I>
constexpr auto field_keys(const Desc& desc, std::index_sequence<I...>) {
  return std::array<std::string_view, sizeof...(I)>{std::get<I>(desc.fields).key...};
}
template <class Desc, size_t... I>
constexpr auto field_presences(const Desc& desc, std::index_sequence<I...>) {
  return std::array<Presence, sizeof...(I)>{std::get<I>(desc.fields).presence...};
}

// Reads the field with the runtime index `index` into its member.
template <class T, class Desc, size_t... I>
bool read_field_at(Reader& r, T& out, const Desc& desc, size_t index, std::index_sequence<I...>) {
  bool ok = false;
  (void)((index == I ? (ok = read_value(r, out.*std::get<I>(desc.fields).member), true) : false) || ...);
  return ok;
}

template <class T, class Desc, class Indices>
bool read_record_object(Reader& r, T& out, const Desc& desc, Indices indices) {
  static constexpr auto keys = field_keys(describe_json(Tag<T>{}), Indices{});
  static constexpr auto presences = field_presences(describe_json(Tag<T>{}), Indices{});
  uint64_t seen = 0;
  bool first = true;
  for (;;) {
    std::string_view key;
    const int step = r.next_key(first, key);
    if (step < 0) return false;
    if (step == 0) break;
    size_t index = 0;
    while (index < keys.size() && keys[index] != key) ++index;
    if (index == keys.size()) {
      if (!r.object_colon() || !r.skip_value()) return false;
      continue;
    }
    const uint64_t bit = uint64_t{1} << index;
    if (seen & bit) return r.fail_in_record(duplicate_field(key), '}');
    seen |= bit;
    if (!r.object_colon() || !read_field_at(r, out, desc, index, indices)) return false;
  }
  for (size_t index = 0; index < keys.size(); ++index) {
    if (presences[index] == Presence::required && !(seen >> index & 1)) {
      return r.fail_in_record(missing_field(keys[index]), '}');
    }
  }
  return r.end_object();
}

template <class T, class Desc, class Indices>
bool read_record_array(Reader& r, T& out, const Desc& desc, Indices indices) {
  static constexpr auto presences = field_presences(describe_json(Tag<T>{}), Indices{});
  bool first = true;
  for (size_t index = 0; index < presences.size(); ++index) {
    const int step = r.next_element(first);
    if (step < 0) return false;
    if (step == 0) {
      if (presences[index] == Presence::defaulted) continue;
      return r.fail_in_record(invalid_length(index, record_length_text(desc.name, presences.size())), ']');
    }
    if (!read_field_at(r, out, desc, index, indices)) return false;
  }
  return r.end_array();
}

template <class T>
bool read_record(Reader& r, T& out) {
  static constexpr auto desc = describe_json(Tag<T>{});
  constexpr auto indices = std::make_index_sequence<std::tuple_size_v<decltype(desc.fields)>>{};
  const int form = r.begin_record(desc.name);
  if (form == 1) return read_record_object(r, out, desc, indices);
  if (form == 2) return read_record_array(r, out, desc, indices);
  return false;
}

template <class Tuple, size_t... I>
bool read_tuple(Reader& r, Tuple& out, std::index_sequence<I...>) {
  if (!r.begin_array(tuple_expectation(sizeof...(I)))) return false;
  bool first = true;
  bool ok = true;
  const auto element = [&](auto& slot, size_t index) {
    const int step = r.next_element(first);
    if (step < 0) return false;
    if (step == 0) return r.fail_in_record(invalid_length(index, tuple_expectation(sizeof...(I))), ']');
    return read_value(r, slot);
  };
  (void)((ok = element(std::get<I>(out), I)) && ...);
  return ok && r.end_array();
}

template <class T>
bool read_value(Reader& r, T& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    return r.read_string(out);
  } else if constexpr (std::is_same_v<T, bool>) {
    return r.read_bool(out);
  } else if constexpr (std::is_integral_v<T>) {
    Number n;
    if (!r.read_integer(std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), integer_name<T>(), n)) {
      return false;
    }
    out = n.kind == Number::Kind::u64 ? static_cast<T>(n.u) : static_cast<T>(n.i);
    return true;
  } else if constexpr (std::is_same_v<T, float>) {
    double v = 0;
    if (!r.read_double("f32", v)) return false;
    // Beyond the float range the nearest value is infinity; the cast itself would be undefined.
    constexpr double max = std::numeric_limits<float>::max();
    out = v > max    ? std::numeric_limits<float>::infinity()
          : v < -max ? -std::numeric_limits<float>::infinity()
                     : static_cast<float>(v);
    return true;
  } else if constexpr (std::is_same_v<T, double>) {
    return r.read_double("f64", out);
  } else if constexpr (is_optional<T>::value) {
    if (r.take_null()) {
      out.reset();
      return true;
    }
    if (r.failed()) return false;
    return read_value(r, out.emplace());
  } else if constexpr (is_vector<T>::value) {
    if (!r.begin_array("a sequence")) return false;
    bool first = true;
    for (;;) {
      const int step = r.next_element(first);
      if (step < 0) return false;
      if (step == 0) return r.end_array();
      if (!read_value(r, out.emplace_back())) return false;
    }
  } else if constexpr (is_tuple<T>::value) {
    return read_tuple(r, out, std::make_index_sequence<std::tuple_size_v<T>>{});
  } else if constexpr (DescribedRecord<T>) {
    return read_record(r, out);
  } else if constexpr (DescribedEnum<T>) {
    static constexpr auto desc = describe_json(Tag<T>{});
    static constexpr auto names = [] {
      std::array<std::string_view, desc.variants.size()> n{};
      for (size_t i = 0; i < n.size(); ++i) n[i] = desc.variants[i].name;
      return n;
    }();
    size_t index = 0;
    if (!r.read_variant(names.data(), names.size(), index)) return false;
    out = desc.variants[index].value;
    return true;
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type: give it a describe_json");
  }
}

void append_unsigned(std::string& out, uint64_t value);
void append_signed(std::string& out, int64_t value);
void append_float(std::string& out, double value, bool single);

template <class T>
void write_value(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
    append_string(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    append_unsigned(out, value);
  } else if constexpr (std::is_integral_v<T>) {
    append_signed(out, value);
  } else if constexpr (std::is_floating_point_v<T>) {
    append_float(out, static_cast<double>(value), std::is_same_v<T, float>);
  } else if constexpr (is_optional<T>::value) {
    if (value) {
      write_value(out, *value);
    } else {
      out += "null";
    }
  } else if constexpr (is_vector<T>::value) {
    out += '[';
    for (size_t i = 0; i < value.size(); ++i) {
      if (i) out += ',';
      write_value(out, value[i]);
    }
    out += ']';
  } else if constexpr (is_tuple<T>::value) {
    out += '[';
    std::apply(
        [&](const auto&... element) {
          size_t i = 0;
          ((out += i++ ? "," : "", write_value(out, element)), ...);
        },
        value);
    out += ']';
  } else if constexpr (DescribedRecord<T>) {
    static constexpr auto desc = describe_json(Tag<T>{});
    out += '{';
    std::apply(
        [&](const auto&... field) {
          size_t i = 0;
          ((out += i++ ? "," : "", append_string(out, field.key), out += ':', write_value(out, value.*field.member)),
           ...);
        },
        desc.fields);
    out += '}';
  } else if constexpr (DescribedEnum<T>) {
    static constexpr auto desc = describe_json(Tag<T>{});
    for (const auto& v : desc.variants) {
      if (v.value == value) return append_string(out, v.name);
    }
    out += "null";
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type: give it a describe_json");
  }
}

}  // namespace detail

template <class T>
Result<T, JsonError> read(std::string_view bytes) {
  detail::Reader reader(bytes);
  T value{};
  if (!detail::read_value(reader, value) || !reader.end_of_input()) return reader.take_error();
  return value;
}

template <class T>
std::string write(const T& value) {
  std::string out;
  out.reserve(128);
  detail::write_value(out, value);
  return out;
}

}  // namespace qlm::base::json
