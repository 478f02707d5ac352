/*
 * Turns reply text into a checked pugixml tree and reads typed fields out of it.
 * parse_reply_document repairs the encoding, loads the tree and has document_fault refuse what the
 * lenient parse flags let in. A child field is then found by local name, its text joined and
 * trimmed, and the result parsed. An absent element travels through these steps as a null node and
 * then an empty optional, until the outermost helper puts a default in its place. Returned nodes
 * and string views point into the tree, so the document must outlive them.
 */
#include "net/reply_xml.hpp"

#include <fmt/format.h>

#include <charconv>

#include "base/decimal.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"

namespace qlm::net {
namespace {

using base::Error;

// Kept: white-space-only text (it decides whether an element has text), comments and processing
// instructions (an element that starts with one has no text), and the document type declaration
// (to refuse it). The fragment mode lets text outside the root be seen and refused.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments |
                                 pugi::parse_pi | pugi::parse_doctype | pugi::parse_fragment;

// False for a null node as well, which is what ends the loop in element_text after the last
// sibling.
bool is_character_data(pugi::xml_node node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

bool is_xml_space_only(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Refuses what pugixml lets through but a well-formed reply cannot hold.
std::optional<std::string> document_fault(const pugi::xml_document& document) {
  // Fragment mode accepts input with no root element or with several, so the roots have to be
  // counted here.
  int roots = 0;
  for (const pugi::xml_node node : document.children()) {
    switch (node.type()) {
      case pugi::node_element: ++roots; break;
      case pugi::node_doctype: return "a document type declaration is not allowed";
      case pugi::node_pcdata:
        // White space around the root arrives as text nodes because of the parse flags, and is
        // legal there.
        if (!is_xml_space_only(node.value())) return "text outside the root element";
        break;
      case pugi::node_cdata: return "text outside the root element";
      default: break;
    }
  }
  if (roots == 0) return "no root element";
  if (roots > 1) return "more than one root element";
  // Depth, walked without recursion.
  const pugi::xml_node root = reply_root(document);
  int depth = 1;
  // Goes down to the first child, otherwise on to the next sibling, climbing when there is none.
  // An explicit walk keeps a deeply nested reply from using up the call stack. In "<a><b/></a>"
  // depth starts at 1 for a and reaches 2 at b.
  for (pugi::xml_node node = root; node;) {
    if (const pugi::xml_node child = node.first_child()) {
      node = child;
      if (++depth > kMaxReplyDepth) return fmt::format("elements nested deeper than {}", kMaxReplyDepth);
      continue;
    }
    while (node != root && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    // Stopping at the root keeps comments and white space after it out of the walk.
    if (node == root) break;
    node = node.next_sibling();
  }
  return std::nullopt;
}

// Reads the sign itself, since from_chars takes no "+", and the magnitude as unsigned, so that the
// lowest int64_t can be read too. Nothing is returned for a missing digit, a foreign character or
// a value out of range.
std::optional<int64_t> parse_digits(std::string_view text, int base) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    const bool digit = (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    if (!digit) return std::nullopt;
  }
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr uint64_t kMaxPositive = static_cast<uint64_t>(INT64_MAX);
  if (negative) {
    if (magnitude > kMaxPositive + 1) return std::nullopt;
    // The magnitude 9223372036854775808 has no positive int64_t, so INT64_MIN is returned directly
    // instead of by negation.
    return magnitude == kMaxPositive + 1 ? INT64_MIN : -static_cast<int64_t>(magnitude);
  }
  if (magnitude > kMaxPositive) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

base::Result<ReplyDocument> parse_reply_document(std::string_view text) {
  // Declared outside the block because text views it until the parse is done.
  std::string repaired;
  if (!base::is_valid_utf8(text)) {
    repaired = base::decode_utf8_lossy(text);
    text = repaired;
  }
  // On the heap the document keeps its address when the result is moved, so node handles taken
  // from it stay valid.
  auto document = std::make_unique<pugi::xml_document>();
  // load_buffer works on its own copy, so the tree does not depend on the caller's text or on the
  // repaired string.
  const pugi::xml_parse_result result =
      document->load_buffer(text.data(), text.size(), kParseFlags, pugi::encoding_utf8);
  // After a repair the offset counts bytes of the repaired text, which can differ from the
  // received one.
  if (!result) return Error{fmt::format("XML error: {} at byte {}", result.description(), result.offset)};
  if (auto fault = document_fault(*document)) return Error{"XML error: " + *fault};
  return document;
}

pugi::xml_node reply_root(const pugi::xml_document& document) {
  for (const pugi::xml_node node : document.children()) {
    if (node.type() == pugi::node_element) return node;
  }
  return {};
}

// An Error element without text gives an empty string, not nullopt, so read_reply still treats the
// reply as an error.
std::optional<std::string> error_reply_text(pugi::xml_node root) {
  if (local_name(root) != "Error") return std::nullopt;
  const auto text = element_text(root);
  return text ? std::string(base::trim_white_space(*text)) : std::string();
}

// Cuts at the first colon, so "x:Char" matches "Char".
std::string_view local_name(pugi::xml_node element) {
  const std::string_view name = element.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node first_child_named(pugi::xml_node element, std::string_view name) {
  for (const pugi::xml_node child : element.children()) {
    if (child.type() == pugi::node_element && local_name(child) == name) return child;
  }
  return {};
}

// Prefixes are not stripped here, unlike for elements: "p:id" does not answer to "id". An
// attribute present but empty gives an empty view, not nullopt.
std::optional<std::string_view> reply_attribute(pugi::xml_node element, std::string_view name) {
  for (const pugi::xml_attribute attribute : element.attributes()) {
    if (attribute.name() == name) return std::string_view(attribute.value());
  }
  return std::nullopt;
}

// Joins the leading run of text and CDATA: "12<![CDATA[7]]>" gives "127". A comment ends the run,
// so "12<!--c-->5" gives "12", and "<!--c-->5" gives nothing.
std::optional<std::string> element_text(pugi::xml_node element) {
  pugi::xml_node node = element.first_child();
  if (!is_character_data(node)) return std::nullopt;
  std::string text;
  for (; is_character_data(node); node = node.next_sibling()) text += node.value();
  return text;
}

// Only the first child of that name counts: if it has no text, a later one is not tried.
std::optional<std::string> reply_child_text(pugi::xml_node element, std::string_view name) {
  const auto text = element_text(first_child_named(element, name));
  if (!text) return std::nullopt;
  return std::string(base::trim_white_space(*text));
}

std::optional<int64_t> parse_reply_int(std::string_view text) {
  text = base::trim_white_space(text);
  // The prefix must come before the sign: "0x-1F" is -31, while "-0x1F" is read as decimal and
  // fails at the "x".
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return parse_digits(text.substr(2), 16);
  return parse_digits(text, 10);
}

// Does not trim, so a caller with raw text must do so first; child_bool passes text already
// trimmed.
bool parse_reply_bool(std::string_view text) { return ascii_iequals(text, "true"); }

float parse_reply_float(std::string_view text) { return base::parse_decimal<float>(text).value_or(0); }

// Keeps one entry per piece so that positions survive: "1,2,,x" gives 1, 2 and two empty entries.
// Empty text still gives one empty entry, so the result is never an empty vector.
std::vector<std::optional<int64_t>> parse_reply_list(std::string_view text) {
  std::vector<std::optional<int64_t>> out;
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    out.push_back(parse_reply_int(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start)));
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

// The fallback covers a missing child, a child without text and an unreadable number alike, so
// callers cannot tell these apart.
int64_t child_i64(pugi::xml_node element, std::string_view name, int64_t fallback) {
  const auto text = reply_child_text(element, name);
  const auto value = text ? parse_reply_int(*text) : std::nullopt;
  return value.value_or(fallback);
}

std::string child_string(pugi::xml_node element, std::string_view name) {
  return reply_child_text(element, name).value_or(std::string());
}

bool child_bool(pugi::xml_node element, std::string_view name) {
  const auto text = reply_child_text(element, name);
  return text && parse_reply_bool(*text);
}

int32_t attribute_i32(pugi::xml_node element, std::string_view name) {
  const auto text = reply_attribute(element, name);
  const auto value = text ? parse_reply_int(*text) : std::nullopt;
  // Values beyond 32 bits wrap instead of failing: "4294967297" is 2^32 + 1 and becomes 1.
  return low_32(value.value_or(0));
}

std::vector<int32_t> child_equipment(pugi::xml_node element, std::string_view name) {
  std::vector<int32_t> out;
  const auto text = reply_child_text(element, name);
  if (!text) return out;
  // A bad piece becomes -1 rather than being dropped, so later pieces keep their index: "1,,x"
  // gives 1, -1, -1.
  for (const auto& piece : parse_reply_list(*text)) out.push_back(piece ? low_32(*piece) : -1);
  return out;
}

}  // namespace qlm::net
