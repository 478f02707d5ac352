// Fixed-seed random inputs for the JSON reader: mutated valid records and random JSON values.
// Every input must give either a whole record or one positioned error; a record read back from
// the writer's text must give the same text again.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "base/json.hpp"
#include "testdata/json_records.hpp"

using namespace qlm::base;
using sample::Sample;

namespace {

// The seeds take different ways through the reader: a short object, a many-line object with
// escapes, extreme integers and an unknown nested member, and the array form.
const std::string kSeeds[] = {
    R"({"name":"n","key":[1,2],"frames":[["a",0]],"side":"right","size":7})",
    "{\n \"name\": \"caf\\u00e9 \\ud83d\\ude00\", \"note\": null, \"key\": [0, 255],\n"
    " \"place\": {\"x\": -5, \"port\": 80, \"open\": false}, \"frames\": [[\"a\", 4294967295], [\"b\", 1]],\n"
    " \"side\": {\"left\": null}, \"size\": 18446744073709551615, \"scale\": -1.5e-3,\n"
    " \"extra\": [{\"deep\": [1e5, null, true, \"x\\n\"]}, []]}\n",
    R"(["n", "t", [7], [1, 2, true], [], "left", 0, 2.5])",
};

constexpr char kInteresting[] = "{}[],:\"\\0123456789-+.eEntfu \n\t\r";

std::string mutate(std::string text, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    // `at` may equal the size, so an insert can append and a resize can change nothing; replacing
    // and erasing skip that end position.
    const size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
    // One byte in four is arbitrary, which brings in broken UTF-8; the others come from JSON's own
    // characters, without the array's closing zero byte.
    const char byte = rng() % 4 == 0 ? static_cast<char>(rng() % 256)
                                     : kInteresting[rng() % (sizeof kInteresting - 1)];
    switch (rng() % 5) {
      case 0: if (at < text.size()) text[at] = byte; break;
      case 1: text.insert(text.begin() + static_cast<long>(at), byte); break;
      case 2: if (at < text.size()) text.erase(at, 1 + rng() % 3); break;
      case 3: text.resize(at); break;
      default: {
        // An earlier edit may have emptied the text, and a remainder by zero is undefined. Copying
        // up to 11 bytes can double a key or a bracket.
        const size_t from = text.empty() ? 0 : rng() % text.size();
        text.insert(at, text.substr(from, rng() % 12));
      }
    }
  }
  return text;
}

std::string random_value(std::mt19937& rng, int depth) {
  // Past depth 4 only the five scalar cases remain, so the recursion ends with at most five
  // containers nested.
  switch (rng() % (depth > 4 ? 5 : 8)) {
    case 0: return "null";
    case 1: return rng() % 2 ? "true" : "false";
    // Shifts the 32-bit draw to -2147483648..2147483647, the exact range of an i32.
    case 2: return std::to_string(static_cast<int64_t>(rng()) - (1LL << 31));
    case 3: return std::to_string(rng() % 1000) + "." + std::to_string(rng() % 100) + "e" + std::to_string(rng() % 40);
    case 4: return rng() % 2 ? "\"left\"" : "\"t\\u0041\"";
    case 5: case 6: {
      std::string out = "[";
      for (int i = static_cast<int>(rng() % 5); i > 0; --i) out += random_value(rng, depth + 1) + (i > 1 ? "," : "");
      return out + "]";
    }
    default: {
      // Names of Sample and Place members plus an unknown one. Draws repeat, so duplicate fields
      // occur as well.
      static const char* keys[] = {"name", "note", "key", "place", "frames", "side", "size", "scale", "x", "port", "open", "other"};
      std::string out = "{";
      for (int i = static_cast<int>(rng() % 6); i > 0; --i) {
        out += std::string("\"") + keys[rng() % 12] + "\":" + random_value(rng, depth + 1) + (i > 1 ? "," : "");
      }
      return out + "}";
    }
  }
}

// The whole record or one error that points inside the input.
void check(const std::string& text) {
  const auto result = json::read<Sample>(text);
  if (result.ok()) {
    // The input may hold spaces, escapes or unknown members that the writer does not reproduce, so
    // the two written texts are compared, not the input.
    const std::string written = json::write(*result);
    const auto again = json::read<Sample>(written);
    ASSERT_TRUE(again.ok()) << written << "\n" << again.error().text();
    ASSERT_EQ(json::write(*again), written);
    return;
  }
  const json::JsonError& error = result.error();
  ASSERT_FALSE(error.message.empty()) << text;
  const size_t lines = 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  ASSERT_GE(error.line, 1u) << text;
  ASSERT_LE(error.line, lines) << text;
  size_t line_start = 0;
  for (uint32_t l = 1; l < error.line; ++l) line_start = text.find('\n', line_start) + 1;
  const size_t line_end = std::min(text.find('\n', line_start), text.size());
  // Column 0 is allowed, and so is one past the line's last byte.
  ASSERT_LE(error.column, line_end - line_start + 1) << text << "\n" << error.text();
  // The same input gives the same answer.
  const auto repeat = json::read<Sample>(text);
  ASSERT_FALSE(repeat.ok());
  ASSERT_EQ(repeat.error(), error);
}

}  // namespace

TEST(JsonRandom, MutatedRecords) {
  std::mt19937 rng(20261215);
  for (int i = 0; i < 30000; ++i) {
    // A failed ASSERT only returns from check(); this wrapper makes it end the loop too.
    ASSERT_NO_FATAL_FAILURE(check(mutate(kSeeds[rng() % std::size(kSeeds)], rng)));
  }
}

TEST(JsonRandom, RandomValues) {
  std::mt19937 rng(11103);
  for (int i = 0; i < 20000; ++i) ASSERT_NO_FATAL_FAILURE(check(random_value(rng, 0)));
}
