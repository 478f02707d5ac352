/*
 * Pins down what the JSON reader and writer do with the Sample record: values read, exact error
 * texts with their positions, and exact output. Most error cases pass through error_of, which
 * folds a result into one string, so message, line and column are compared together. The other
 * tests read a record and look at its members, or write one and read it back. The tests share no
 * changing state and can run in any order.
 */
#include "base/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "testdata/json_records.hpp"

using namespace qlm::base;
using sample::Sample;

namespace {

// The error text of reading `text` as a Sample, or "ok".
std::string error_of(std::string_view text) {
  const auto result = json::read<Sample>(text);
  return result.ok() ? "ok" : result.error().text();
}

// Leaves out "note", "place" and "scale", so it also shows that a record is complete without them.
constexpr std::string_view kGood =
    R"({"name":"n","key":[1,2],"frames":[["a",0]],"side":"right","size":7})";

}  // namespace

// Numbers sit at the ends of their types' ranges, "side" uses its object form, and the unknown
// "extra" has to be skipped whole. Whitespace before and after the record is accepted.
TEST(Json, ReadsEveryKindOfMember) {
  const auto result = json::read<Sample>(
      " {\"name\":\"caf\\u00e9 \\ud83d\\ude00\\n\", \"note\":null, \"key\":[0,255], "
      "\"place\":{\"x\":-2147483648,\"port\":65535,\"open\":true}, \"frames\":[[\"a\",4294967295]],"
      "\"side\":{\"right\":null}, \"size\":18446744073709551615, \"scale\":2, \"extra\":[{\"deep\":[1e5,null]}]}\r\n");
  ASSERT_TRUE(result.ok()) << result.error().text();
  const Sample& s = *result;
  EXPECT_EQ(s.name, "caf\xC3\xA9 \xF0\x9F\x98\x80\n");
  EXPECT_FALSE(s.note);
  EXPECT_EQ(s.key, (std::vector<uint8_t>{0, 255}));
  // ASSERT, not EXPECT, because the next lines dereference the optional.
  ASSERT_TRUE(s.place);
  EXPECT_EQ(s.place->x, INT32_MIN);
  EXPECT_EQ(s.place->port, 65535);
  EXPECT_TRUE(s.place->open);
  ASSERT_EQ(s.frames.size(), 1u);
  EXPECT_EQ(s.frames[0].second, 4294967295u);
  EXPECT_EQ(s.side, sample::Side::right);
  // A double cannot hold this value exactly and would round it to 2^64, so the integer must not
  // pass through one.
  EXPECT_EQ(s.size, UINT64_MAX);
  EXPECT_EQ(s.scale, 2.0f);

  // The array form: values in field order, defaulted ones may be left off at the end.
  const auto array = json::read<Sample>(R"(["n", "t", [], null, [], "left", 0])");
  // Seven values for eight fields: only the last one, "scale", is left off and takes its default
  // of 1.
  ASSERT_TRUE(array.ok()) << array.error().text();
  EXPECT_EQ(array->note, "t");
  EXPECT_EQ(array->scale, 1.0f);
}

// Lines start at 1 and columns count bytes, with 0 meaning that nothing on the line was read. A
// wrong scalar is reported at its last byte, a wrong container at the byte before its bracket:
// {"name":5} gives column 9, the digit, but {"name":[1]} gives column 8, the colon. A missing
// field is noticed only at the closing brace, so an earlier syntax error such as a trailing comma
// is reported instead.
TEST(Json, ErrorTextsAndPositions) {
  // Rows that differ in one detail mark a boundary. Integer -1 is out of range for u8, while -0
  // and 18446744073709551616 count as floating point and fail by type. Unknown members are still
  // checked for syntax, so "extra":01 is an invalid number, yet a bad UTF-8 byte in a skipped
  // string goes unreported and the later end of input is the error.
  struct Case {
    std::string_view input, error;
  } cases[] = {
      {kGood, "ok"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{}", "missing field `name` at line 1 column 2"},
      {"{\n  \"name\": \"n\"\n}", "missing field `key` at line 3 column 1"},
      {R"({"name":"a","name":"a"})", "duplicate field `name` at line 1 column 18"},
      {R"({"name":"a","name" :"a"})", "duplicate field `name` at line 1 column 19"},
      {R"({"name":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
      {R"({"name":[1]})", "invalid type: sequence, expected a string at line 1 column 8"},
      {R"({"name":null})", "invalid type: null, expected a string at line 1 column 12"},
      {R"({"name":"n","key":"secret"})", "invalid type: string, expected a sequence at line 1 column 26"},
      {R"({"name":"n","key":[256]})", "invalid value: integer `256`, expected u8 at line 1 column 22"},
      {R"({"name":"n","key":[-1]})", "invalid value: integer `-1`, expected u8 at line 1 column 21"},
      {R"({"name":"n","key":[-0]})", "invalid type: floating point `-0.0`, expected u8 at line 1 column 21"},
      {R"({"name":"n","key":[1e3]})", "invalid type: floating point `1000.0`, expected u8 at line 1 column 22"},
      {R"({"name":"n","key":[],"size":-5})", "invalid value: integer `-5`, expected u64 at line 1 column 30"},
      {R"({"name":"n","key":[],"size":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 48"},
      {R"({"name":"n","key":[],"place":{"x":2147483648}})",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 44"},
      {R"({"name":"n","key":[],"place":{"x":1,"port":1,"open":1}})",
       "invalid type: integer `1`, expected a boolean at line 1 column 53"},
      {R"({"name":"n","key":[],"place":7})", "invalid type: integer `7`, expected struct Place at line 1 column 30"},
      {R"({"name":"n","key":[],"place":[1,2]})", "invalid length 2, expected struct Place with 3 elements at line 1 column 34"},
      {R"({"name":"n","key":[],"place":[1,2,true,4]})", "trailing characters at line 1 column 40"},
      {R"({"name":"n","key":[],"frames":[["a"]]})", "invalid length 1, expected a tuple of size 2 at line 1 column 36"},
      {R"({"name":"n","key":[],"frames":[["a",1,2]]})", "trailing characters at line 1 column 39"},
      {R"({"name":"n","key":[],"frames":[{"a":1}]})", "invalid type: map, expected a tuple of size 2 at line 1 column 31"},
      {R"({"name":"n","key":[],"frames":[],"side":"Left"})",
       "unknown variant `Left`, expected `left` or `right` at line 1 column 46"},
      {R"({"name":"n","key":[],"frames":[],"side":1})", "expected value at line 1 column 41"},
      {R"({"name":"n","key":[],"frames":[],"side":null})", "expected value at line 1 column 41"},
      {R"({"name":"n","key":[],"frames":[],"side":{"left":0}})", "invalid type: integer `0`, expected unit at line 1 column 49"},
      {R"({"name":"n","key":[],"frames":[],"side":{"left":null,"x":1}})", "expected value at line 1 column 52"},
      {R"({"name":"n","key":[],"scale":"big"})", "invalid type: string, expected f32 at line 1 column 34"},
      {R"({"name":"n",})", "trailing comma at line 1 column 13"},
      {R"({"name":"n","key":[1,]})", "trailing comma at line 1 column 22"},
      {R"({"name":"n","extra":[1,]})", "trailing comma at line 1 column 24"},
      {R"({"name":"n","extra":{"a":1,}})", "trailing comma at line 1 column 28"},
      {R"({"name":"n","extra":{"a" 1}})", "expected `:` at line 1 column 26"},
      {R"({"name":"n","extra":[1 2]})", "expected `,` or `]` at line 1 column 24"},
      {R"({"name":"n" "key":[]})", "expected `,` or `}` at line 1 column 13"},
      {R"({"name":"n",5:1})", "key must be a string at line 1 column 13"},
      {R"({"name":"n","extra":01})", "invalid number at line 1 column 22"},
      {R"({"name":"n","extra":1.})", "invalid number at line 1 column 23"},
      {R"({"name":"n","extra":-x})", "invalid number at line 1 column 22"},
      {R"({"name":"n","extra":tru})", "expected ident at line 1 column 24"},
      {R"({"name":"n","key":[],"size":1e999})", "number out of range at line 1 column 33"},
      {R"({"name":"a\qb"})", "invalid escape at line 1 column 12"},
      {R"({"name":"\ud800x"})", "unexpected end of hex escape at line 1 column 16"},
      {R"({"name":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 15"},
      {"{\"name\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
      {"{\"name\":\"\xFF\"}", "invalid unicode code point at line 1 column 11"},
      {"{\"na\xFFme\":1}", "invalid unicode code point at line 1 column 8"},
      {"{\"name\":\"n\",\"extra\":\"\xFF\"", "EOF while parsing an object at line 1 column 23"},
      {R"({"name":"abc)", "EOF while parsing a string at line 1 column 12"},
      {R"({"name")", "EOF while parsing an object at line 1 column 7"},
      {R"({"name":)", "EOF while parsing a value at line 1 column 8"},
      {R"({"name":"n","key":[1)", "EOF while parsing a list at line 1 column 20"},
      {R"({"name":"n","extra":[)", "EOF while parsing a list at line 1 column 21"},
      {"{\"name\":\"n\",\"key\":[],\"frames\":[],\"side\":\"left\",\"size\":0} x", "trailing characters at line 1 column 58"},
      {"[1]", "invalid type: integer `1`, expected a string at line 1 column 2"},
      {"[\"n\"]", "invalid length 1, expected struct Sample with 8 elements at line 1 column 5"},
      {"\"text\"", "invalid type: string, expected struct Sample at line 1 column 6"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the input printed with it tells which
  // row failed.
  for (const auto& c : cases) EXPECT_EQ(error_of(c.input), c.error) << c.input;
}

TEST(Json, StringValuesNeverAppearInErrors) {
  // The marked string stands where a sequence is expected, inside a sequence where a string is
  // expected, and in the third place of the array form. An unknown variant name is different: the
  // table above expects `Left` to be quoted.
  for (std::string_view text : {R"({"name":"hunter2","key":"hunter2"})", R"({"name":["hunter2"]})", R"(["n",null,"hunter2"])"}) {
    const auto result = json::read<Sample>(text);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message.find("hunter2"), std::string::npos) << result.error().message;
  }
}

TEST(Json, NestingDepthIsBounded) {
  // The enclosing object counts: 127 levels in all are read, the 128th is refused.
  const auto nested = [](int depth) {
    return std::string(R"({"name":"n","extra":)") + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // The text before the brackets is 20 bytes, then come 252 brackets and the closing brace, so the
  // column is 273. Complaining about the missing `key` there proves that the whole nested value
  // was read.
  EXPECT_EQ(error_of(nested(126)), "missing field `key` at line 1 column " + std::to_string(20 + 2 * 126 + 1));
  // Column 147 is 20 + 127, the first bracket too many.
  EXPECT_EQ(error_of(nested(127)), "recursion limit exceeded at line 1 column 147");
  // The same column for a far deeper input shows that reading stops at that bracket, so the input
  // cannot drive the recursion further.
  EXPECT_EQ(error_of(nested(100000)), "recursion limit exceeded at line 1 column 147");
}

TEST(Json, WritesCompactExactText) {
  Sample s;
  // Covers the short escapes, control characters without one, and bytes that stay as they are:
  // 0x7F and the two-byte UTF-8 letter.
  s.name = "a\"b\\c\b\t\n\f\r\x01\x1F\x7F \xC3\xA9";
  s.key = {0, 255};
  s.place = sample::Place{-5, 443, true};
  s.frames = {{"x", 3}};
  s.side = sample::Side::right;
  s.size = 42;
  s.scale = 0.1f;
  const std::string text = json::write(s);
  EXPECT_EQ(text,
            "{\"name\":\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\\u001f\x7F \xC3\xA9\",\"note\":null,\"key\":[0,255],"
            "\"place\":{\"x\":-5,\"port\":443,\"open\":true},\"frames\":[[\"x\",3]],\"side\":\"right\","
            "\"size\":42,\"scale\":0.1}");
  const auto back = json::read<Sample>(text);
  ASSERT_TRUE(back.ok()) << back.error().text();
  EXPECT_EQ(back->name, s.name);
  EXPECT_EQ(back->place->x, -5);
  EXPECT_EQ(back->scale, 0.1f);
  EXPECT_EQ(json::write(*back), text);

  std::string invalid;
  // A byte that is not valid UTF-8 is replaced by U+FFFD, the bytes EF BF BD, so the output stays
  // valid. The z also ends the \xFF escape in the source; a hex digit there would be read as part
  // of it.
  json::append_string(invalid, "a\xFFz");
  EXPECT_EQ(invalid, "\"a\xEF\xBF\xBDz\"");
}

// The rows fix where the notation changes: 0.00001 and 1e15 are written out, 0.000001 and 1e16 use
// an exponent. Whole numbers written out keep ".0", so they still read as floating point.
TEST(Json, FloatTexts) {
  struct Case { double value; std::string_view text; } cases[] = {
      {16.0, "16.0"}, {1e3, "1000.0"}, {1.5, "1.5"}, {-0.0, "-0.0"}, {0.001, "0.001"},
      {0.00001, "0.00001"}, {0.000001, "1e-6"}, {1e15, "1000000000000000.0"}, {1e16, "1e16"}, {1.25e300, "1.25e300"},
      {123456.789, "123456.789"}, {5e-324, "5e-324"},
  };
  for (const auto& c : cases) EXPECT_EQ(json::format_float(c.value), c.text) << c.value;
  // The float must be formatted as a float; widened to double first, it would give
  // 0.10000000149011612.
  EXPECT_EQ(json::format_float(0.1f), "0.1");
  EXPECT_EQ(json::format_float(16777216.0f), "16777216.0");
}

TEST(Json, NumbersNearTheLimits) {
  const auto scale_of = [](std::string_view number) {
    const std::string text = std::string(R"({"name":"n","key":[],"frames":[],"side":"left","size":0,"scale":)") +
                             std::string(number) + "}";
    const auto result = json::read<Sample>(text);
    // NaN equals nothing, so a refused number fails the comparison whatever value was expected.
    return result.ok() ? result->scale : std::nanf("");
  };
  // Too small for a double gives zero, not an error, whereas the table above expects 1e999 to be
  // refused as out of range.
  EXPECT_EQ(scale_of("1e-400"), 0.0f);
  EXPECT_EQ(scale_of("-0.000e5"), 0.0f);
  // Fits a double but not a float, so narrowing gives infinity and the read still succeeds.
  EXPECT_EQ(scale_of("1e300"), INFINITY);
  EXPECT_EQ(scale_of("-3.5E+2"), -350.0f);
  // 2^64 is one more than u64 can hold, but as a power of two it is exact in a float.
  EXPECT_EQ(scale_of("18446744073709551616"), 18446744073709551616.0f);
}
