/*
 * Checks the XML tree through documents written as string literals. The first tests give
 * parse_xml_children whole documents and look at what it selects, how it joins text, what it
 * refuses and how deep it goes. The later ones test the lookups on a single Element, mainly the
 * difference between an absent value and one that is present but unusable, and the choice made by
 * display_id_or_id.
 */
#include "data/element.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/test_support.hpp"

using namespace qlm::data;
using qlm::data::testing::element_of;

// Only element children of the root count, so the loose text, the comment, the processing
// instruction and the nested Object are passed over, and Ground fails the name test. z:Object
// matches because its prefix is cut off before the comparison.
TEST(ParseXmlChildren, SelectsRootChildrenByLocalNameInDocumentOrder) {
  const auto objects = parse_xml_children(
      "<?xml version=\"1.0\"?>\n<!-- head -->\n<Objects xmlns:z=\"urn:z\">\n"
      "  <Object id=\"a\"/> text <Ground id=\"g\"/><!-- c --><z:Object z:id=\"b\" xmlns=\"urn:y\"/>\n"
      "  <?pi data?><Object id=\"c\"><Object id=\"nested\"/></Object>\n</Objects>\n",
      "Object");
  ASSERT_TRUE(objects) << objects.error().text;
  ASSERT_EQ(objects->size(), 3u);
  EXPECT_EQ(*(*objects)[0].attr("id"), "a");
  EXPECT_EQ((*objects)[1].name, "Object");
  // Prefixes are dropped and namespace declarations are no attributes.
  ASSERT_EQ((*objects)[1].attributes.size(), 1u);
  EXPECT_EQ((*objects)[1].attributes[0], (std::pair<std::string, std::string>{"id", "b"}));
  EXPECT_EQ(*(*objects)[2].attr("id"), "c");
  EXPECT_EQ((*objects)[2].children.size(), 1u);
}

TEST(ParseXmlChildren, JoinsDirectTextPiecesAndTrimsOnlyTheEnds) {
  // The pieces are "  x  ", "  y ", "z", " &w " and a no-break space. The last one is blank to the
  // trim, so joining stops at the CDATA piece, and the four spaces between x and y are two from
  // each side of C.
  const Element e = element_of(
      "<E a=\"1\" b=\"&lt;&#x41;&amp;\">  x  <C>inner</C>  y <!-- no -->z<![CDATA[ &w ]]>\u00A0</E>", "E");
  EXPECT_EQ(e.text, "x    y z &w");
  EXPECT_EQ(e.children.size(), 1u);
  EXPECT_EQ(e.children[0].text, "inner");
  EXPECT_EQ(*e.attr("b"), "<A&");
  const Element blanks = element_of("<E>a<X/> <Y/> b</E>", "E");
  EXPECT_EQ(blanks.text, "a  b");  // whitespace-only pieces between children count
}

TEST(ParseXmlChildren, RefusesDocumentsTheReaderRejects) {
  const char* bad[] = {
      "",
      "   ",
      "<Objects><Object></Objects>",
      "<Objects/><Objects/>",
      "<Objects><Object>",
      "<Objects><Object a=1/></Objects>",
      "<Objects><<Object/></Objects>",
  };
  // The text with two roots passes the reader itself and is refused by has_one_root, so both kinds
  // of refusal have to carry a message.
  for (const char* text : bad) {
    const auto parsed = parse_xml_children(text, "Object");
    EXPECT_FALSE(parsed) << text;
    if (!parsed) {
      EXPECT_FALSE(parsed.error().text.empty());
    }
  }
  const auto unclosed = parse_xml_children("<Objects>\n  <Object>\n</Objects>", "Object");
  ASSERT_FALSE(unclosed);
  EXPECT_NE(unclosed.error().text.find("line 3"), std::string::npos) << unclosed.error().text;
}

TEST(ParseXmlChildren, NeverProcessesTheDocumentType) {
  // An internal entity is not expanded and an external one is never fetched.
  const auto parsed = parse_xml_children(
      "<!DOCTYPE Objects [<!ENTITY big \"xxxxxxxx\"><!ENTITY ext SYSTEM \"file:///etc/passwd\">]>"
      "<Objects><Object>&big;&ext;</Object></Objects>",
      "Object");
  ASSERT_TRUE(parsed) << parsed.error().text;
  ASSERT_EQ(parsed->size(), 1u);
  // The first search would find the contents of the external file, the second the value of the
  // internal entity.
  EXPECT_EQ((*parsed)[0].text.find("root:"), std::string::npos);
  EXPECT_EQ((*parsed)[0].text.find("xxxxxxxx"), std::string::npos);
}

TEST(ParseXmlChildren, BoundsTheNestingDepth) {
  const auto nested = [](int depth) {
    std::string text = "<Objects><Object>";
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text + "</Object></Objects>";
  };
  // The root is level 1 and Object level 2, so 254 nested elements put the innermost at level 256,
  // the last one allowed. The far deeper document must come back as an error, not exhaust the
  // stack.
  EXPECT_TRUE(parse_xml_children(nested(kMaxXmlDepth - 2), "Object"));
  const auto deep = parse_xml_children(nested(100000), "Object");
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().text, "elements nested deeper than 256 levels");
}

// No match is a success with an empty list, not an error, and the root's own name is not compared
// with anything.
TEST(ParseXmlChildren, DocumentWithoutMatchingChildrenGivesAnEmptyList) {
  const auto parsed = parse_xml_children("<Grounds><!-- none --><Other/></Grounds>", "Ground");
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->empty());
}

TEST(ElementLookups, DefaultsApplyOnlyWhenAbsentAndTheFirstMatchWins) {
  const Element e = element_of(
      "<E n=\"0x10\" bad=\"x\"><Size/><Word>abc</Word><Two>1</Two><Two>2</Two>"
      "<Description>First.\\nSecond.\\\\nThird\\</Description></E>",
      "E");
  EXPECT_EQ(e.attr_int("n", 7), 16);
  EXPECT_EQ(e.attr_int("missing", 7), 7);
  EXPECT_TRUE(std::isnan(e.attr_f64("bad", 7)));
  // "x" parses to NaN, which the whole-number conversion turns into 0. The fallback 7 stays out of
  // it because the attribute exists.
  EXPECT_EQ(e.attr_int("bad", 7), 0);
  EXPECT_FALSE(e.attr("missing"));
  EXPECT_TRUE(e.has_child("Size"));
  EXPECT_FALSE(e.has_child("size"));
  EXPECT_EQ(e.child_int("Size", 100), 0);  // present but empty
  EXPECT_EQ(e.child_f64("Size", 1.5), 0.0);
  EXPECT_TRUE(std::isnan(e.child_f64("Word", 1)));
  EXPECT_EQ(e.child_int("Word", 5), 0);
  EXPECT_EQ(e.child_int("Two", 0), 1);
  EXPECT_EQ(*e.child_text("Two"), "1");
  EXPECT_EQ(e.child_int("Absent", -4), -4);
  // Of the two backslashes after "Second.", the first is followed by a backslash and stays, while
  // the second forms a pair with the n. The one after "Third" has nothing behind it and stays too.
  EXPECT_EQ(*e.child_text_unescaped("Description"), "First.\nSecond.\\\nThird\\");
  EXPECT_FALSE(e.child_text_unescaped("Absent"));
}

TEST(DisplayIdOrId, PrefersARealDisplayText) {
  using O = std::optional<std::string_view>;
  // An empty display text is a real choice and hides the id. A placeholder needs both braces in at
  // least two characters, so "{" is shown as it stands while "{}" gives way to the id.
  const struct {
    O display;
    O id;
    const char* expected;
  } cases[] = {
      {"Guard", "g1", "Guard"},
      {"{guard.name}", "g1", "g1"},
      {"", "g1", ""},
      {std::nullopt, "g1", "g1"},
      {"{guard.name}", std::nullopt, "{guard.name}"},
      {std::nullopt, std::nullopt, ""},
      {"{", "g1", "{"},
      {"{x", "g1", "{x"},
      {"{}", "g1", "g1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_id_or_id(c.display, c.id), c.expected)
        << c.display.value_or("(none)") << " / " << c.id.value_or("(none)");
  }
}
