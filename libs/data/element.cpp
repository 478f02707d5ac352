#include "data/element.hpp"

#include <fmt/format.h>

#include <pugixml.hpp>

#include "data/number.hpp"
#include "data/trim.hpp"

namespace qlm::data {
namespace {

std::string_view local_name(const char* name) {
  std::string_view full(name);
  const size_t colon = full.find(':');
  return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

bool is_namespace_declaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

bool is_text(pugi::xml_node_type type) { return type == pugi::node_pcdata || type == pugi::node_cdata; }

bool is_blank(std::string_view text) { return trim_text(text).empty(); }

// Builds the owned tree under `node`. The reader itself does not recurse, but this does (as do
// the readers over the tree), so the depth is bounded; false when the document is too deep.
bool convert(pugi::xml_node node, int depth, Element& out) {
  if (depth > kMaxXmlDepth) return false;
  out.name = local_name(node.name());
  for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    if (is_namespace_declaration(attribute.name())) continue;
    out.attributes.emplace_back(local_name(attribute.name()), attribute.value());
  }
  // Blank text pieces before the first and after the last other piece vanish in the trim, so
  // usually one piece is the whole text and nothing needs joining.
  pugi::xml_node first_text, last_text;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    const pugi::xml_node_type type = child.type();
    if (type == pugi::node_element) {
      if (!convert(child, depth + 1, out.children.emplace_back())) return false;
    } else if (is_text(type) && !is_blank(child.value())) {
      if (!first_text) first_text = child;
      last_text = child;
    }
  }
  if (first_text == last_text) {
    out.text = trim_text(first_text ? first_text.value() : "");
    return true;
  }
  std::string joined;
  for (pugi::xml_node piece = first_text;; piece = piece.next_sibling()) {
    if (is_text(piece.type())) joined += piece.value();
    if (piece == last_text) break;
  }
  out.text = trim_text(joined);
  return true;
}

// Line and column (both from 1) of a byte offset, for the reader's error texts.
std::string position_of(std::string_view document, ptrdiff_t offset) {
  const size_t end = std::min(document.size(), static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)));
  size_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < end; ++i) {
    if (document[i] == '\n') ++line, line_start = i + 1;
  }
  return fmt::format("line {} column {}", line, end - line_start + 1);
}

// The reader takes a sequence of elements as a document; a document has one root.
bool has_one_root(const pugi::xml_document& document) {
  int elements = 0;
  for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_element) ++elements;
  }
  return elements == 1;
}

}  // namespace

const Element* find_element(const std::vector<Element>& elements, std::string_view name) {
  for (const Element& e : elements) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

const Element* Element::child(std::string_view tag) const { return find_element(children, tag); }

std::optional<std::string_view> Element::attr(std::string_view attribute_name) const {
  for (const auto& [key, value] : attributes) {
    if (key == attribute_name) return value;
  }
  return std::nullopt;
}

double Element::attr_f64(std::string_view attribute_name, double fallback) const {
  const auto value = attr(attribute_name);
  return value ? parse_number(*value) : fallback;
}

int32_t Element::attr_int(std::string_view attribute_name, int32_t fallback) const {
  const auto value = attr(attribute_name);
  return value ? whole_number(parse_number(*value)) : fallback;
}

std::optional<std::string_view> Element::child_text(std::string_view tag) const {
  const Element* found = child(tag);
  return found ? std::optional<std::string_view>(found->text) : std::nullopt;
}

double Element::child_f64(std::string_view tag, double fallback) const {
  const Element* found = child(tag);
  return found ? parse_number(found->text) : fallback;
}

int32_t Element::child_int(std::string_view tag, int32_t fallback) const {
  const Element* found = child(tag);
  return found ? whole_number(parse_number(found->text)) : fallback;
}

std::optional<std::string> Element::child_text_unescaped(std::string_view tag) const {
  const Element* found = child(tag);
  if (!found) return std::nullopt;
  const std::string_view text = trim_text(found->text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

base::Result<std::vector<Element>> parse_xml_children(std::string_view document, std::string_view tag) {
  // Whitespace-only text, comments, processing instructions and the document type node are kept
  // as the reader saw them; the document type is never processed and nothing outside is loaded.
  constexpr unsigned kOptions = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments |
                                pugi::parse_pi | pugi::parse_doctype | pugi::parse_declaration;
  pugi::xml_document tree;
  const pugi::xml_parse_result parsed =
      tree.load_buffer(document.data(), document.size(), kOptions, pugi::encoding_utf8);
  if (!parsed) {
    return base::Error{fmt::format("{} at {}", parsed.description(), position_of(document, parsed.offset))};
  }
  if (!has_one_root(tree)) return base::Error{"more than one root element"};

  std::vector<Element> selected;
  const pugi::xml_node root = tree.document_element();
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || local_name(child.name()) != tag) continue;
    if (!convert(child, 2, selected.emplace_back())) {
      return base::Error{fmt::format("elements nested deeper than {} levels", kMaxXmlDepth)};
    }
  }
  return selected;
}

std::string display_id_or_id(std::optional<std::string_view> display, std::optional<std::string_view> id) {
  if (display) {
    if (display->empty()) return {};
    const bool braced = display->size() >= 2 && display->front() == '{' && display->back() == '}';
    if (!braced) return std::string(*display);
  }
  if (id) return std::string(*id);
  return display ? std::string(*display) : std::string();
}

}  // namespace qlm::data
