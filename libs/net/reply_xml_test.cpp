/*
 * Pins the exact syntax that the reply parsers accept, each test feeding literal text in and
 * comparing the outcome. Integers, booleans, reals and lists are parsed straight from strings,
 * while the element tests first build a document and then look children up below its root. Refusal
 * takes a different form by type: an integer or list piece becomes nullopt, a real becomes 0, a
 * boolean becomes false, and a document becomes an error whose text starts with "XML error: ".
 */
#include "net/reply_xml.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace qlm::net;

// The sign belongs after the hexadecimal prefix: "0x-1f" is -31, while "-0x1F" is refused.
// Surrounding white space is dropped, the no-break and ideographic spaces included, but a space
// between digits is not. Values outside the 64-bit range give nullopt rather than wrapping or
// clamping.
TEST(ReplyXml, IntegerSyntax) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  } cases[] = {
      {"0x1F", 31},
      {"0x-1f", -31},
      {"-0x1F", std::nullopt},
      {"+7", 7},
      {" \t12\n", 12},
      {"\u00A012\u3000", 12},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"0x", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"+-1", std::nullopt},
      {"1 2", std::nullopt},
      {"0X7fffffffffffffff", INT64_MAX},
      {"0x8000000000000000", std::nullopt},
      {"0x-8000000000000000", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808", INT64_MIN},
      {"-9223372036854775809", std::nullopt},
      {"007", 7},
      {"0xg", std::nullopt},
      {"١٢", std::nullopt},  // only ASCII digits
  };
  for (const auto& c : cases) EXPECT_EQ(parse_reply_int(c.text), c.value) << c.text;
  // Only the low bits are kept: 4294967297 is 2^32 + 1 and leaves 1, and 70000 - 65536 leaves
  // 4464.
  EXPECT_EQ(low_32(4294967297), 1);
  EXPECT_EQ(low_32(-1), -1);
  EXPECT_EQ(low_16(70000), 4464);
}

TEST(ReplyXml, BooleanAndRealSyntax) {
  for (const char* yes : {"true", "TRUE", "tRuE"}) EXPECT_TRUE(parse_reply_bool(yes)) << yes;
  for (const char* no : {"1", "yes", "truee", " true", ""}) EXPECT_FALSE(parse_reply_bool(no)) << no;
  struct Case {
    const char* text;
    float value;
  } cases[] = {{"0.75", 0.75f},
               {"3/4", 0},
               {"+.5", 0.5f},
               {"5.", 5},
               {".", 0},
               {"-2e2", -200},
               {"1e", 0},
               {"1e+1", 10},
               {"", 0},
               {"0x1", 0},
               {"1e50", INFINITY},
               {"-INF", -INFINITY},
               {"Infinity", INFINITY},
               {"1e-50", 0},
               {"nan(1)", 0},
               {" 1", 0},
               // Tiny with a positive exponent is still tiny; a subnormal keeps its nearest value.
               {"0.00000000000000000000000000000000000000000000000000001e3", 0},
               {"1e-40", 1e-40f},
               {"100e-47", 1e-45f},
               {"10000000000000000000000000000000000000000e-1", INFINITY}};
  // The comparison is exact, so a result one rounding step off fails. Infinities compare equal to
  // themselves, but NaN does not, which is why it is tested apart.
  for (const auto& c : cases) EXPECT_EQ(parse_reply_float(c.text), c.value) << c.text;
  EXPECT_TRUE(std::isnan(parse_reply_float("NaN")));
}

TEST(ReplyXml, ListSyntaxCountsEveryPiece) {
  using V = std::vector<std::optional<int64_t>>;
  // Commas separate pieces, so there is always one piece more than there are commas, even for an
  // empty text.
  EXPECT_EQ(parse_reply_list(""), V{std::nullopt});
  EXPECT_EQ(parse_reply_list("1, 2,x,,0x10"), (V{1, 2, std::nullopt, std::nullopt, 16}));
  EXPECT_EQ(parse_reply_list(","), (V{std::nullopt, std::nullopt}));
}

TEST(ReplyXml, ElementTextIsTheFirstChildNodesCharacterData) {
  const auto document = parse_reply_document(
      "<r><a> x </a><b/><c><!--c-->y</c><d><e/>z</d><f>p<![CDATA[<q>]]>&amp;r<!--c-->s</f><g>  </g>"
      "<h><?pi?>t</h><a>second</a><n:a>ns</n:a></r>");
  ASSERT_TRUE(document) << document.error().text;
  const pugi::xml_node root = reply_root(**document);
  EXPECT_EQ(element_text(first_child_named(root, "a")), " x ");
  EXPECT_EQ(reply_child_text(root, "a"), "x");
  // None of these has character data as its first child: b is empty, c starts with a comment, d
  // with an element, h with a processing instruction, and "missing" does not exist.
  for (const char* none : {"b", "c", "d", "h", "missing"}) EXPECT_EQ(reply_child_text(root, none), std::nullopt) << none;
  // Plain text, CDATA and the decoded entity run together into one value up to the comment; the
  // "s" after it is left out.
  EXPECT_EQ(reply_child_text(root, "f"), "p<q>&r");
  EXPECT_EQ(reply_child_text(root, "g"), "");
}

TEST(ReplyXml, MalformedDocumentsAreRefused) {
  // Besides broken markup, the list holds document type declarations, a second root element, and
  // text or CDATA outside the root.
  for (const char* text : {"", "   ", "<a>", "<a></b>", "<!DOCTYPE a><a/>",
                           "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", "<a/><b/>",
                           "<a/>text", "text<a/>", "<![CDATA[x]]><a/>"}) {
    const auto document = parse_reply_document(text);
    ASSERT_FALSE(document) << text;
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
    EXPECT_EQ(document.error().text.rfind("XML error: ", 0), 0u) << document.error().text;
  }
  EXPECT_TRUE(parse_reply_document("<?xml version=\"1.0\"?>\n<!-- c -->\n<a/>\n"));
}

TEST(ReplyXml, NestingIsBounded) {
  const auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
  };
  // The limit itself still parses, and one level more is refused.
  EXPECT_TRUE(parse_reply_document(nested(kMaxReplyDepth)));
  const auto deep = parse_reply_document(nested(kMaxReplyDepth + 1));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().text, "XML error: elements nested deeper than 256");
  EXPECT_TRUE(parse_reply_document("<a><b/><c><d/></c><e>t</e></a>"));
}
