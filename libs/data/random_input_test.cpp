// Fixed-seed random documents and models: the readers must give a value or an error for any
// text, never crash, and keep their invariants on what they accept.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "data/definitions.hpp"
#include "data/element.hpp"
#include "data/model.hpp"

using namespace qlm::data;

namespace {

// The seed mixes the constructs a reader has to cope with: a document type, an entity, a CDATA
// section, a comment, a processing instruction and a prefixed q:Object. That last one gives the
// check for colons in names something to test.
constexpr const char* kObjectSeed = R"(<?xml version="1.0"?>
<!DOCTYPE Objects>
<Objects xmlns:q="urn:q">
  <Object type="0x0700" id="Zealot"><Class>Character</Class><Enemy/><Size>120</Size>
    <RandomTexture><Texture><File>chars</File><Index>0x1</Index></Texture><RemoteTexture/></RandomTexture>
    <AltTexture id="2"><Texture><File>x</File></Texture><Mask><Index>3</Index></Mask></AltTexture>
    <Projectile id="0"><Damage>20</Damage><ConditionEffect>Slowed</ConditionEffect></Projectile>
    <Animation prob="0.5" period="1"><Frame time="0.25"><Texture/></Frame></Animation>
    <Effect particle="p" rate="2" size="0x4">Glow</Effect> text &amp; <![CDATA[ data ]]>
  </Object>
  <q:Object type="1"><!-- note --><?pi x?><DisplayId>{x}</DisplayId></q:Object>
</Objects>
)";

// The faces mix the corner forms "1", "1/1", "3//1" and "1/2/3", so small edits reach each way of
// writing a corner.
constexpr const char* kModelSeed =
    "v 0 0 0\nv 1 0 1.5\nv 0 1 -2\nvt 0 0\nvt 1 1\nusemtl SolidA\nf 1/1 2/2 3\nf 3//1 2 1/2/3\n";

// Replaces, inserts or deletes a few characters, drawn from the characters that matter.
std::string mutate(std::string text, std::mt19937& random, std::string_view alphabet) {
  const int edits = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < edits; ++i) {
    // The position may equal the length, which lets an insertion append. Replacing and deleting
    // skip that position.
    const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    const char c = alphabet[random() % alphabet.size()];
    switch (random() % 3) {
      case 0:
        if (at < text.size()) text[at] = c;
        break;
      case 1:
        text.insert(text.begin() + static_cast<ptrdiff_t>(at), c);
        break;
      default:
        // Deletes one to four characters; erase stops at the end of the text by itself.
        if (at < text.size()) text.erase(at, 1 + random() % 4);
    }
  }
  return text;
}

// A failed depth assertion returns from this call alone, which ends the descent into that branch
// while its siblings are still checked.
void check_tree(const Element& e, int depth) {
  ASSERT_LE(depth, kMaxXmlDepth);
  EXPECT_EQ(e.name.find(':'), std::string::npos);
  EXPECT_EQ(qlm::base::trim_white_space(e.text), e.text);
  for (const Element& child : e.children) check_tree(child, depth + 1);
}

}  // namespace

TEST(RandomInput, ElementTreeAndDefinitionLoadersTakeAnyText) {
  // A fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 random(20261215);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    // Edits work on single bytes and can split a multi-byte character, so the text is made valid
    // UTF-8 again before parsing.
    const std::string text =
        qlm::base::decode_utf8_lossy(mutate(kObjectSeed, random, "<>/=\"'&;!?-[]: xyzO0\n\xC2\xA0"));
    const auto objects = parse_xml_children(text, "Object");
    if (objects) {
      ++accepted;
      // These elements are children of the root, which has depth 1.
      for (const Element& e : *objects) check_tree(e, 2);
    } else {
      EXPECT_FALSE(objects.error().text.empty());
    }
    Definitions store;
    const auto loaded = load_object_defs(store, text);
    // Loading must fail exactly when reading the elements fails.
    EXPECT_EQ(loaded.ok(), objects.ok());
    if (loaded) {
      // The seeds for resolve come from the same generator as the edits, so a change in what loads
      // also changes the later documents.
      for (const auto& [type, def] : store.objects) {
        EXPECT_EQ(def.type, type);
        EXPECT_GE(def.size_step, 1);
        (void)def.texture.resolve(static_cast<int32_t>(random()));
      }
    }
  }
  EXPECT_GT(accepted, 300);  // the mutations must leave many documents readable
}

TEST(RandomInput, ModelReaderTakesAnyText) {
  std::mt19937 random(1215);
  int accepted = 0;
  for (int round = 0; round < 5000; ++round) {
    const std::string text = mutate(kModelSeed, random, "vtf/ 0123-.e\nxn#usemtl\r");
    const auto mesh = read_model(text);
    if (!mesh) {
      EXPECT_FALSE(mesh.error().text.empty());
      continue;
    }
    ++accepted;
    for (const ModelFace& face : mesh->faces) {
      // An accepted face has at least three corners, and its indices count from zero into the
      // mesh's own vertices.
      EXPECT_GE(face.indices.size(), 3u);
      for (uint32_t index : face.indices) EXPECT_LT(index, mesh->vertices.size());
    }
  }
  // Guards against a reader that passes by refusing nearly everything.
  EXPECT_GT(accepted, 300);
}
