#pragma once
// The definition files' XML as our own small, owned tree: an Element is a plain value (names,
// attributes in document order, joined and trimmed text, child elements) that definitions keep a
// copy of, so that any subsystem can read further children long after the document is gone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace qlm::data {

// Documents nested deeper than this are refused: the tree and the readers over it recurse.
inline constexpr int kMaxXmlDepth = 256;

struct Element {
  std::string name;                                             // local name, no namespace prefix
  std::vector<std::pair<std::string, std::string>> attributes;  // (local name, value), document order
  std::string text;  // direct text children joined, then trimmed of White_Space at both ends
  std::vector<Element> children;

  // Lookups compare names exactly and take the first match in document order.
  const Element* child(std::string_view tag) const;
  bool has_child(std::string_view tag) const { return child(tag) != nullptr; }

  std::optional<std::string_view> attr(std::string_view name) const;
  // parse_number of the attribute; `fallback` only when the attribute is absent.
  double attr_f64(std::string_view name, double fallback) const;
  // The whole-number conversion of attr_f64; `fallback` only when absent.
  int32_t attr_int(std::string_view name, int32_t fallback) const;

  std::optional<std::string_view> child_text(std::string_view tag) const;
  // parse_number of the child's text (NaN when unparsable); `fallback` only when absent.
  double child_f64(std::string_view tag, double fallback) const;
  // The whole-number conversion of child_f64; `fallback` only when absent.
  int32_t child_int(std::string_view tag, int32_t fallback) const;
  // The child's text with every backslash-n pair turned into a line feed.
  std::optional<std::string> child_text_unescaped(std::string_view tag) const;
};

// The first of `elements` named `name`, or null.
const Element* find_element(const std::vector<Element>& elements, std::string_view name);

// The children of the document's root element whose local name is `tag`, in document order, or
// the XML reader's description of why it refused the document. Document type declarations are
// allowed but never processed; nothing outside the text is ever read.
base::Result<std::vector<Element>> parse_xml_children(std::string_view document, std::string_view tag);

// The name shown for a definition: its "DisplayId" text unless that is a "{...}" placeholder, in
// which case the "id" attribute (or, without one, the placeholder itself).
std::string display_id_or_id(std::optional<std::string_view> display, std::optional<std::string_view> id);

}  // namespace qlm::data
