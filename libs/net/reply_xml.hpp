#pragma once
// What every account-service reply reader shares: parsing a reply into a pugixml tree (no
// document type declaration, no external entities, bounded depth, white-space-only text kept),
// the error rule, element names by local name, element texts, and the integer, boolean, real
// and list syntaxes with their narrowing.

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace qlm::net {

using ReplyDocument = std::unique_ptr<pugi::xml_document>;

// Elements nested deeper than this make a reply malformed.
inline constexpr int kMaxReplyDepth = 256;

// The parsed reply, or the XML reader's description of why it is not a well-formed document.
base::Result<ReplyDocument> parse_reply_document(std::string_view text);
// The document's one top-level element.
pugi::xml_node reply_root(const pugi::xml_document& document);

// The trimmed text of a root `Error` element (empty when it has none), else nothing.
std::optional<std::string> error_reply_text(pugi::xml_node root);

// Runs `read(root)` on a parsed reply after the error rule: the root `Error`'s text and the
// syntax error text are the only errors.
template <class Read>
auto read_reply(std::string_view text, Read read) -> decltype(read(pugi::xml_node())) {
  auto document = parse_reply_document(text);
  if (!document) return document.take_error();
  const pugi::xml_node root = reply_root(**document);
  if (auto error = error_reply_text(root)) return base::Error{std::move(*error)};
  return read(root);
}

// An element's name without its namespace prefix.
std::string_view local_name(pugi::xml_node element);
// The first child element with that local name (a null node when there is none).
pugi::xml_node first_child_named(pugi::xml_node element, std::string_view name);
// An attribute without a namespace prefix, by its exact name, unchanged.
std::optional<std::string_view> reply_attribute(pugi::xml_node element, std::string_view name);

// The character data of the element's first child node, untrimmed, when that node is
// character data (adjacent text and CDATA pieces count as one); nothing otherwise.
std::optional<std::string> element_text(pugi::xml_node element);
// The trimmed text of the first child element with that local name.
std::optional<std::string> reply_child_text(pugi::xml_node element, std::string_view name);

// Trimmed, optional "0x"/"0X" prefix, then an optional sign and digits of that base, within
// the signed 64-bit range.
std::optional<int64_t> parse_reply_int(std::string_view text);
// Exactly "true" in any ASCII letter case.
bool parse_reply_bool(std::string_view text);
// A decimal floating-point number (or inf, infinity, nan) as 32-bit; 0 otherwise.
float parse_reply_float(std::string_view text);
// The text split at every comma, each piece read with parse_reply_int.
std::vector<std::optional<int64_t>> parse_reply_list(std::string_view text);

// Narrowing: 32-bit fields keep the low 32 bits, object types the low 16.
inline int32_t low_32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
inline uint16_t low_16(int64_t v) { return static_cast<uint16_t>(static_cast<uint64_t>(v)); }

// A child element's field, the default when absent or malformed.
int64_t child_i64(pugi::xml_node element, std::string_view name, int64_t fallback = 0);
inline int32_t child_i32(pugi::xml_node element, std::string_view name, int32_t fallback = 0) {
  return low_32(child_i64(element, name, fallback));
}
inline uint16_t child_object_type(pugi::xml_node element, std::string_view name) {
  return low_16(child_i64(element, name, 0));
}
std::string child_string(pugi::xml_node element, std::string_view name);
bool child_bool(pugi::xml_node element, std::string_view name);
// An attribute read as an integer and narrowed to 32 bits; 0 when absent or malformed.
int32_t attribute_i32(pugi::xml_node element, std::string_view name);
// A child's list text with each piece narrowed to 32 bits, -1 for a piece without a value;
// empty when the child is absent or has no text.
std::vector<int32_t> child_equipment(pugi::xml_node element, std::string_view name);

}  // namespace qlm::net
