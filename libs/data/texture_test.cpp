/*
 * Tests how texture references and animations are read from XML snippets, and how a seed picks
 * among random choices. One helper writes the markup of a cell and another parses it inside an
 * object, so the expected cells can be read straight from the test. The resolve tests work on
 * parsed references, so they rely on the order of choices in the markup being kept.
 */
#include "data/texture.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "data/animation.hpp"
#include "data/test_support.hpp"

using namespace qlm::data;
using qlm::data::testing::element_of;

namespace {
// The snippet becomes the children of an Object, a name that is not a texture kind, so the texture
// has to be found among the children.
TextureRef texture_of(std::string_view inner) {
  return parse_texture_ref(element_of("<Object>" + std::string(inner) + "</Object>", "Object"));
}
std::string cell(std::string_view file, int index) {
  return "<Texture><File>" + std::string(file) + "</File><Index>" + std::to_string(index) +
         "</Index></Texture>";
}
}  // namespace

TEST(TextureRef, TheOrderOfNamesDecidesNotTheOrderOfChildren) {
  // Texture is looked for before AnimatedTexture, so it wins although it comes second here.
  const TextureRef t = texture_of("<AnimatedTexture><File>chars</File></AnimatedTexture>" + cell("tiles", 3));
  EXPECT_EQ(t.kind, TextureKind::Texture);
  EXPECT_EQ(t.cell, (SheetCell{"tiles", 3}));
  // RemoteTexture ranks above RandomTexture in the same way.
  EXPECT_EQ(texture_of("<RandomTexture/><RemoteTexture/>").kind, TextureKind::RemoteTexture);
  EXPECT_EQ(texture_of("<AnimatedTexture><Index>2</Index></AnimatedTexture>").cell, (SheetCell{"", 2}));
  EXPECT_EQ(texture_of("<Size>5</Size>").kind, TextureKind::Empty);
  // A texture element read directly is itself the texture.
  EXPECT_EQ(parse_texture_ref(element_of(cell("s", 1), "Texture")).cell, (SheetCell{"s", 1}));
}

TEST(TextureRef, SheetCellIndicesTakeTheWholeNumberConversion) {
  const struct {
    const char* index;
    int32_t expected;
  } cases[] = {{"0x10", 16}, {"2.7", 2}, {"abc", 0}, {"", 0}, {"-3", -3}};
  for (const auto& c : cases) {
    const TextureRef t = texture_of(std::string("<Texture><Index>") + c.index + "</Index></Texture>");
    EXPECT_EQ(t.cell.index, c.expected) << c.index;
  }
}

TEST(TextureRef, ResolveTakesTheEuclideanRemainderOfTheSeed) {
  const TextureRef t =
      texture_of("<RandomTexture>" + cell("a", 0) + cell("a", 1) + cell("a", 2) + "</RandomTexture>");
  ASSERT_EQ(t.kind, TextureKind::RandomTexture);
  ASSERT_EQ(t.choices.size(), 3u);
  const struct {
    int32_t seed;
    // The lowest value shows the rule at its limit: -2147483648 = 3 * -715827883 + 1, so the index
    // is 1.
    int32_t index;
  } cases[] = {{7, 1}, {-1, 2}, {0, 0}, {-3, 0}, {INT32_MIN, 1}, {INT32_MAX, 1}};
  for (const auto& c : cases) EXPECT_EQ(t.resolve(c.seed).cell.index, c.index) << c.seed;
}

TEST(TextureRef, ChoicesAreReadAgainAsTexturesAndNestedChoicesUseTheSameSeed) {
  // A RandomTexture inside the list that holds Texture children reads as its first Texture.
  const TextureRef flat = texture_of("<RandomTexture><RandomTexture>" + cell("x", 5) + cell("x", 6) +
                                     "</RandomTexture>" + cell("y", 1) + "<Other/></RandomTexture>");
  // The unknown Other element still takes a place as an Empty choice. Dropping it would change the
  // count and with it the pick for a given seed.
  ASSERT_EQ(flat.choices.size(), 3u);
  EXPECT_EQ(flat.choices[0].kind, TextureKind::Texture);
  EXPECT_EQ(flat.choices[0].cell, (SheetCell{"x", 5}));
  EXPECT_EQ(flat.choices[2].kind, TextureKind::Empty);
  // A list element holding a RandomTexture child is a nested choice, resolved with the same seed.
  const TextureRef nested =
      texture_of("<RandomTexture><Choice><RandomTexture>" + cell("n", 0) + cell("n", 1) +
                 "</RandomTexture></Choice>" + cell("m", 9) + "</RandomTexture>");
  ASSERT_EQ(nested.choices[0].kind, TextureKind::RandomTexture);
  EXPECT_EQ(nested.resolve(2).cell, (SheetCell{"n", 0}));  // 2 mod 2 = 0, then 2 mod 2 = 0
  // 1 mod 2 = 1 picks the plain cell. Because both levels share the seed, just even seeds enter
  // the nested list, and they take its first cell.
  EXPECT_EQ(nested.resolve(1).cell, (SheetCell{"m", 9}));
  const TextureRef empty = texture_of("<RandomTexture/>");
  // Comparing addresses shows that the reference itself comes back, not a copy.
  EXPECT_EQ(&empty.resolve(5), &empty);
  EXPECT_EQ(empty.kind, TextureKind::RandomTexture);
}

TEST(TextureRef, AlternativesAndMask) {
  const TextureRef t = texture_of(cell("base", 0) + "<AltTexture id=\"1\">" + cell("first", 1) +
                                  "</AltTexture><AltTexture id=\"0x1\">" + cell("second", 2) +
                                  "<Mask><File>m</File></Mask></AltTexture><AltTexture>" + cell("plain", 3) +
                                  "</AltTexture><Mask><Index>4</Index></Mask><Mask><File>late</File></Mask>");
  // "1" and "0x1" are the same id, so the second replaces the first; the third has no id and is
  // stored under 0.
  ASSERT_EQ(t.alternatives.size(), 2u);
  ASSERT_NE(t.alternative(1), nullptr);
  EXPECT_EQ(t.alternative(1)->cell, (SheetCell{"second", 2}));
  // This mask comes from inside the alternative and stays separate from the mask of the outer
  // texture.
  EXPECT_EQ(t.alternative(1)->mask, (SheetCell{"m", 0}));
  EXPECT_EQ(t.alternative(0)->cell, (SheetCell{"plain", 3}));
  EXPECT_EQ(t.alternative(2), nullptr);
  // The first Mask is used alone. Its missing file name is not filled in from the later one.
  EXPECT_EQ(t.mask, (SheetCell{"", 4}));
  EXPECT_FALSE(texture_of(cell("a", 0)).mask);
}

TEST(Animation, ReadsSecondsAsMillisecondsAndFramesInOrder) {
  const Element object = element_of(
      "<Object><Animation prob=\"0.25\" period=\"1.5\" periodJitter=\"0.25\" sync=\"true\">"
      "<Frame time=\"0.2\">" +
          cell("f", 1) +
          "</Frame><Frame/></Animation>"
          "<Size>1</Size><Animation sync=\"True\" prob=\"x\"/></Object>",
      "Object");
  const std::vector<AnimationDef> animations = collect_animations(object);
  // The Size element between the two animations is skipped.
  ASSERT_EQ(animations.size(), 2u);
  const AnimationDef& a = animations[0];
  EXPECT_EQ(a.prob, 0.25);
  // 1.5 seconds * 1000 = 1500 milliseconds.
  EXPECT_EQ(a.period, 1500);
  EXPECT_EQ(a.period_jitter, 250);
  EXPECT_TRUE(a.sync);
  ASSERT_EQ(a.frames.size(), 2u);
  EXPECT_EQ(a.frames[0].time, 200);
  EXPECT_EQ(a.frames[0].texture.cell, (SheetCell{"f", 1}));
  // A frame without a time or a texture is still kept, with 0 and Empty.
  EXPECT_EQ(a.frames[1].time, 0);
  EXPECT_EQ(a.frames[1].texture.kind, TextureKind::Empty);
  const AnimationDef& b = animations[1];
  // The value is case-sensitive: "True" does not turn sync on.
  EXPECT_FALSE(b.sync);
  // An unreadable probability is NaN, while a missing one is 1, as the last line of this test
  // shows.
  EXPECT_TRUE(std::isnan(b.prob));
  EXPECT_EQ(b.period, 0);
  EXPECT_TRUE(b.frames.empty());
  EXPECT_TRUE(collect_animations(element_of("<Object/>", "Object")).empty());
  EXPECT_EQ(parse_animation(element_of("<Animation/>", "Animation")).prob, 1);
}
