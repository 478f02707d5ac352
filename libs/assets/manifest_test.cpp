/*
 * Checks parse_manifest and Manifest::image_files on texts built here and on the project's own
 * manifest. manifest() writes a small text with one member a line and applies changes to it, so
 * that the line and column of an expected error can be worked out by hand. error_of reduces a text
 * to its error or "ok" for the table of failures, while parsed hands back the Manifest for tests
 * that look at values. The last test also reads files from disk through AssetSource and decodes
 * the sheets.
 */
#include "assets/manifest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/image.hpp"
#include "assets/source.hpp"

using namespace qlm::assets;

namespace {

// The smallest accepted manifest, one member a line: line 2 is image_sets, ..., line 9 fonts.
const std::vector<std::pair<std::string, std::string>> kMembers = {
    {"image_sets", "[]"},      {"animated_chars", "[]"}, {"models", "[]"},     {"particles", "\"\""},
    {"ground_xml", "[]"},      {"object_xml", "[]"},     {"region_xml", "[]"},
    {"fonts", R"({"regular": "r.ttf", "bold": "b.ttf"})"},
};

// The manifest with `changes` applied: a known key gets the new value (an empty value drops the
// member); any other entry is a line of its own appended after fonts.
std::string manifest(const std::vector<std::pair<std::string, std::string>>& changes = {}) {
  std::vector<std::string> lines;
  for (const auto& [key, value] : kMembers) {
    std::string v = value;
    for (const auto& [k, replacement] : changes) {
      if (k == key) v = replacement;
    }
    if (!v.empty()) lines.push_back("\"" + key + "\": " + v);
  }
  for (const auto& [k, line] : changes) {
    bool known = false;
    // A key that is not in kMembers is just a label for the added line and does not reach the
    // text, so "dup" can add a second `fonts`. Case counts in the comparison, which makes "Fonts"
    // such a label too.
    for (const auto& [key, value] : kMembers) known |= key == k;
    if (!known) lines.push_back(line);
  }
  std::string text = "{\n";
  // A comma follows each line but the last, so a last line that brings its own comma leaves it in
  // front of the closing brace, as the "x" case below needs.
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
  return text + "}";
}


std::string error_of(std::string_view text) {
  const auto result = parse_manifest({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  return result.ok() ? "ok" : result.error().fmt();
}

Manifest parsed(std::string_view text) {
  auto result = parse_manifest({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  EXPECT_TRUE(result.ok()) << result.error().fmt();
  // A failed read is recorded above, and the test goes on with an empty Manifest, so value() is
  // not called on an error.
  return result.ok() ? std::move(result).value() : Manifest{};
}

const std::string kChar =
    R"([{"name": "c", "file": "c.png", "w": 8, "h": 8, "sheet_w": 56, "sheet_h": 24, "dir": )";

}  // namespace

TEST(Manifest, ErrorTextsAndPositions) {
  struct Case {
    std::string input, error;
  } cases[] = {
      {manifest(), "ok"},
      {manifest({{"region_xml", ""}}), "manifest.json: missing field `region_xml` at line 9 column 1"},
      {manifest({{"models", ""}, {"fonts", ""}}), "manifest.json: missing field `models` at line 8 column 1"},
      {manifest({{"fonts", ""}, {"Fonts", R"("Fonts": {"regular": "r", "bold": "b"})"}}),
       "manifest.json: missing field `fonts` at line 10 column 1"},
      {manifest({{"dup", R"("fonts": 5)"}}), "manifest.json: duplicate field `fonts` at line 10 column 7"},
      {manifest({{"image_sets", R"([{"name": "a", "w": 16.0, "h": 1}])"}}),
       "manifest.json: invalid type: floating point `16.0`, expected u32 at line 2 column 38"},
      {manifest({{"image_sets", R"([{"name": "a", "w": 1e1, "h": 1}])"}}),
       "manifest.json: invalid type: floating point `10.0`, expected u32 at line 2 column 37"},
      {manifest({{"image_sets", R"([{"name": "a", "w": -1, "h": 1}])"}}),
       "manifest.json: invalid value: integer `-1`, expected u32 at line 2 column 36"},
      {manifest({{"image_sets", R"([{"name": "a", "w": 4294967296, "h": 1}])"}}),
       "manifest.json: invalid value: integer `4294967296`, expected u32 at line 2 column 44"},
      {manifest({{"image_sets", R"([{"name": "a", "w": 4294967295, "h": 0}])"}}), "ok"},  // no sheet to cut
      {manifest(
           {{"image_sets",
             R"([{"name": "a", "file": "a.png", "w": 8, "h": 8}, {"name": "g", "file": "g.png", "w": 0, "h": 0}])"}}),
       "manifest.json: image set with cells `g` of 0x0 pixels; each side must be at least 1 at line 2 column "
       "73"},
      {manifest({{"image_sets", R"([{"name": "a", "file": "a.png", "w": 8, "h": 0}])"}}),
       "manifest.json: image set with cells `a` of 8x0 pixels; each side must be at least 1 at line 2 column "
       "25"},
      {manifest(
           {{"animated_chars",
             R"([{"name": "c", "file": "c.png", "w": 8, "h": 8, "sheet_w": 0, "sheet_h": 24, "dir": "right"}])"}}),
       "manifest.json: animated character with blocks `c` of 0x24 pixels; each side must be at least 1 at "
       "line 3 column "
       "29"},
      {manifest({{"image_sets", R"([["a", 8, 8]])"}}),
       "manifest.json: invalid type: integer `8`, expected a string at line 2 column 22"},
      {manifest({{"image_sets", R"([["a", null, 8]])"}}),
       "manifest.json: invalid length 3, expected struct ImageSetDef with 4 elements at line 2 column 29"},
      {manifest({{"image_sets", "5"}}),
       "manifest.json: invalid type: integer `5`, expected a sequence at line 2 column 15"},
      {manifest({{"image_sets", "null"}}),
       "manifest.json: invalid type: null, expected a sequence at line 2 column 18"},
      {manifest({{"particles", "3"}}),
       "manifest.json: invalid type: integer `3`, expected a string at line 5 column 14"},
      {manifest({{"fonts", "[\"r\"]"}}),
       "manifest.json: invalid length 1, expected struct Fonts with 2 elements at line 9 column 14"},
      {manifest({{"emotes", R"("emotes": [{"code": "x", "frames": [{"a": 1, "b": 2}]}])"}}),
       "manifest.json: invalid type: map, expected a tuple of size 2 at line 10 column 36"},
      {manifest({{"emotes", R"("emotes": [{"code": "x", "frames": [["a"]]}])"}}),
       "manifest.json: invalid length 1, expected a tuple of size 2 at line 10 column 41"},
      {manifest({{"emotes", R"("emotes": [{"code": "x", "frames": [["a", 1, 2]]}])"}}),
       "manifest.json: trailing characters at line 10 column 46"},
      {manifest({{"emotes", R"("emotes": [{"code": "x"}])"}}),
       "manifest.json: missing field `frames` at line 10 column 24"},
      {manifest({{"animated_chars", kChar + "\"Right\"}]"}}),
       "manifest.json: unknown variant `Right`, expected `right` or `down` at line 3 column 110"},
      {manifest({{"animated_chars", kChar + "\"up\"}]"}}),
       "manifest.json: unknown variant `up`, expected `right` or `down` at line 3 column 107"},
      {manifest({{"animated_chars", kChar + "\"\"}]"}}),
       "manifest.json: unknown variant ``, expected `right` or `down` at line 3 column 105"},
      {manifest({{"animated_chars", kChar + "1}]"}}), "manifest.json: expected value at line 3 column 104"},
      {manifest({{"animated_chars", kChar + "{\"down\": 0}}]"}}),
       "manifest.json: invalid type: integer `0`, expected unit at line 3 column 113"},
      {manifest({{"animated_chars", kChar + "{\"down\": null}}]"}}), "ok"},
      {manifest({{"animated_chars", R"([{"name": "c", "w": 8}])"}}),
       "manifest.json: missing field `file` at line 3 column 40"},
      {"[[], [], [], \"\", [], [], [], {\"regular\": \"r\", \"bold\": \"b\"}]", "ok"},
      {"[[], [], [], \"\", [], [], []]",
       "manifest.json: invalid length 7, expected struct Manifest with 10 elements at line 1 column 28"},
      {"[[], [], [], \"\", [], [], [], {\"regular\": \"r\", \"bold\": \"b\"}, {}, [], 5]",
       "manifest.json: trailing characters at line 1 column 69"},
      {"", "manifest.json: EOF while parsing a value at line 1 column 0"},
      {" \n\t", "manifest.json: EOF while parsing a value at line 2 column 1"},
      {"\xEF\xBB\xBF" + manifest(), "manifest.json: expected value at line 1 column 1"},
      {"5", "manifest.json: invalid type: integer `5`, expected struct Manifest at line 1 column 1"},
      {manifest({{"x", "\"x\": 1,"}}), "manifest.json: trailing comma at line 11 column 1"},
      {manifest({{"image_sets", "[[\"a\", null, 1, 1],]"}}),
       "manifest.json: trailing comma at line 2 column 34"},
      {manifest() + "\n}", "manifest.json: trailing characters at line 11 column 1"},
      {manifest() + " \r\n\n\t ", "ok"},
      {manifest({{"particles", "\"p\xFF.xml\""}}),
       "manifest.json: invalid unicode code point at line 5 column 21"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.input), c.error) << c.input;
}

TEST(Manifest, SmallestManifestDefaults) {
  const Manifest m = parsed(manifest());
  EXPECT_TRUE(m.image_sets.empty());
  EXPECT_TRUE(m.animated_chars.empty());
  EXPECT_EQ(m.particles, "");
  EXPECT_EQ(m.fonts.regular, "r.ttf");
  EXPECT_EQ(m.fonts.bold, "b.ttf");
  EXPECT_FALSE(m.screens.title);
  EXPECT_TRUE(m.emotes.empty());

  // The array form at each level: `fonts` and `screens` are arrays too, filled by position. Nine
  // values are given, so `emotes`, the tenth, keeps its default.
  const Manifest array = parsed("[[], [], [], \"p\", [], [], [], [\"r\", \"b\"], [\"t.png\"]]");
  EXPECT_EQ(array.particles, "p");
  EXPECT_EQ(array.screens.title, "t.png");
}

TEST(Manifest, ReadsEveryRecordAndSkipsUnknownKeys) {
  // Unknown keys stand in an image set, a character, the screens and the manifest itself, some
  // with nested values, and must be skipped whole. `file` is once null and once absent, `dir` is
  // written as an object with a null value, and `scale` is a whole number in one emote and absent
  // in the other.
  const Manifest m = parsed(manifest({
      {"image_sets",
       R"([{"name": "a", "file": null, "w": 8, "h": 8, "x": {"y": [1, 2.5, null, true, "z"]}}, {"name": "b", "w": 1, "h": 2}, {"name": "t", "file": "t.png", "w": 16, "h": 16}])"},
      {"animated_chars", kChar + R"({"down": null}, "extra": [[]]}])"},
      {"models", R"([{"name": "rock", "file": "models/rock.obj"}])"},
      {"screens", R"("screens": {"title": "title.png", "also": {}})"},
      {"emotes", R"("emotes": [{"code": ":smile:", "frames": [["t", 3], ["t", 4]], "scale": 2}, {"code": "x", "frames": []}])"},
      {"extra", R"("unknown": {"deep": [[[{"k": -1e-3}]]]})"},
  }));
  ASSERT_EQ(m.image_sets.size(), 3u);
  EXPECT_FALSE(m.image_sets[0].file);
  EXPECT_FALSE(m.image_sets[1].file);
  EXPECT_EQ(m.image_sets[2].file, "t.png");
  EXPECT_EQ(m.image_sets[2].w, 16u);
  ASSERT_EQ(m.animated_chars.size(), 1u);
  EXPECT_EQ(m.animated_chars[0].dir, Dir::down);
  EXPECT_EQ(m.animated_chars[0].sheet_w, 56u);
  EXPECT_FALSE(m.animated_chars[0].mask);
  ASSERT_EQ(m.models.size(), 1u);
  EXPECT_EQ(m.models[0].file, "models/rock.obj");
  EXPECT_EQ(m.screens.title, "title.png");
  ASSERT_EQ(m.emotes.size(), 2u);
  EXPECT_EQ(m.emotes[0].scale, 2.0f);
  EXPECT_EQ(m.emotes[0].frames, (std::vector<std::pair<std::string, uint32_t>>{{"t", 3}, {"t", 4}}));
  EXPECT_EQ(m.emotes[1].scale, 1.0f);
}

TEST(Manifest, ImageFilesEachOnceInFirstOfferedOrder) {
  Manifest m;
  // b.png is named by a set and a character, a.png by a set and a later character, so both must
  // keep the place of their first mention. The set without a file adds nothing.
  m.image_sets = {{"A", "a.png", 8, 8}, {"none", std::nullopt, 8, 8}, {"B", "b.png", 8, 8}};
  m.animated_chars = {{"c", "b.png", "m.png", 8, 8, 56, 24, Dir::right}, {"d", "a.png", std::nullopt, 8, 8, 56, 24, Dir::down}};
  EXPECT_EQ(m.image_files(), (std::vector<std::string_view>{"a.png", "b.png", "m.png"}));
  EXPECT_EQ(m.image_files()[0].data(), m.image_sets[0].file->data());  // borrowed, not copied
}

TEST(Manifest, TheProjectsOwnAssetFolder) {
  // QLM_SOURCE_DIR has to be a string literal, since it is joined to the paths by literal
  // concatenation.
  const AssetSource source(QLM_SOURCE_DIR "/assets/manifest.json", QLM_SOURCE_DIR "/assets");
  const auto bytes = read_file_bytes(source.manifest_path);
  ASSERT_TRUE(bytes.ok()) << bytes.error().fmt();
  // The bytes are viewed as text, not copied, so `bytes` must last through the call; the Manifest
  // owns its strings.
  const Manifest m = parsed({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
  EXPECT_FALSE(m.image_sets.empty());
  EXPECT_FALSE(m.animated_chars.empty());
  EXPECT_FALSE(m.emotes.empty());
  EXPECT_TRUE(m.screens.title);
  // Every file it names is there, and every sheet decodes.
  std::vector<std::string_view> files = m.image_files();
  // These views borrow from `m`, as those from image_files do, so `m` must stay unchanged while
  // the list is used.
  files.push_back(m.fonts.regular);
  files.push_back(m.fonts.bold);
  files.push_back(*m.screens.title);
  for (std::string_view file : files) {
    const auto content = source.read(file);
    EXPECT_TRUE(content.ok()) << content.error().fmt();
  }
  for (std::string_view file : m.image_files()) {
    // The read result is a temporary that lives until the end of this statement, long enough for
    // the decoder, whose image holds pixels of its own.
    const auto image = decode_image(file, *source.read(file));
    EXPECT_TRUE(image.ok()) << image.error().fmt();
  }
}
