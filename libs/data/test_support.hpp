#pragma once
// Test helper: one element read from a snippet of XML, the way the definition files are read.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "data/element.hpp"

namespace qlm::data::testing {

// The first root child of `snippet` (placed inside a root element) whose name is `tag`.
inline Element element_of(std::string_view snippet, std::string_view tag) {
  auto children = parse_xml_children("<Root>" + std::string(snippet) + "</Root>", tag);
  if (!children) ADD_FAILURE() << children.error().text;
  if (!children || children->empty()) {
    ADD_FAILURE() << "no <" << tag << "> in " << snippet;
    return {};
  }
  return std::move(children->front());
}

}  // namespace qlm::data::testing
