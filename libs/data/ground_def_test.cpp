/*
 * Checks the ground and particle definitions parsed from small XML snippets. Two helpers wrap the
 * inner XML in a Ground or Particle element and parse it, so a test states only the children it is
 * about. The main concern is what a field becomes when its element is missing, empty or
 * unparsable, and which elements count only beside another one.
 */
#include "data/ground_def.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "data/particle_def.hpp"
#include "data/test_support.hpp"

using namespace qlm::data;
using qlm::data::testing::element_of;

namespace {
// `inner` becomes the children and `attributes` goes verbatim into the start tag, so the caller
// writes its own quotes.
GroundDef ground_of(std::string_view inner, std::string_view attributes = "") {
  return parse_ground_def(
      element_of("<Ground " + std::string(attributes) + ">" + std::string(inner) + "</Ground>", "Ground"));
}
ParticleDef particle_of(std::string_view inner) {
  return parse_particle_def(element_of("<Particle>" + std::string(inner) + "</Particle>", "Particle"));
}
// A texture that parses to the sheet cell "ground", 1, used wherever a test needs a recognizable
// texture.
const char* kCell = "<Texture><File>ground</File><Index>1</Index></Texture>";
}  // namespace

// Speed and blend priority are the two numbers whose default is not 0, so they would show a lookup
// that lost its fallback.
TEST(GroundDef, AGroundWithoutChildrenTakesEveryDefault) {
  const GroundDef d = ground_of("");
  EXPECT_EQ(d.speed, 1);
  EXPECT_EQ(d.blend_priority, -1);
  EXPECT_EQ(d.composite_priority, 0);
  EXPECT_EQ(d.min_damage, 0);
  EXPECT_EQ(d.max_damage, 0);
  EXPECT_EQ(d.x_offset, 0);
  EXPECT_EQ(d.y_offset, 0);
  EXPECT_EQ(d.slide_amount, 0);
  EXPECT_EQ(d.type, 0);
  EXPECT_EQ(d.animate.kind, GroundAnimateKind::NoAnimation);
  EXPECT_EQ(d.texture.kind, TextureKind::Empty);
  EXPECT_FALSE(d.edge || d.corner || d.inner_corner || d.top || d.color);
  EXPECT_FALSE(d.no_walk || d.push || d.sink || d.sinking || d.random_offset || d.same_type_edge_mode);
}

TEST(GroundDef, ReadsFieldsAndFlags) {
  const GroundDef d =
      ground_of(std::string(kCell) +
                    "<Speed>0.5</Speed><XOffset>0.25</XOffset><YOffset>-1</YOffset>"
                    "<SlideAmount>0.9</SlideAmount><MinDamage>10</MinDamage><MaxDamage>20</MaxDamage>"
                    "<BlendPriority>3</BlendPriority><CompositePriority>2</CompositePriority>"
                    "<Color>0x3060A0</Color><Sink/><NoWalk/><Push/><RandomOffset/><SameTypeEdgeMode/>"
                    "<DisplayId>Lava</DisplayId>",
                "type=\"0x20\" id=\"lava\"");
  // The attribute is written in hexadecimal: 0x20 is 32.
  EXPECT_EQ(d.type, 32);
  EXPECT_EQ(d.id, "lava");
  EXPECT_EQ(d.display_id, "Lava");
  EXPECT_EQ(d.texture.cell, (SheetCell{"ground", 1}));
  EXPECT_EQ(d.speed, 0.5);
  EXPECT_EQ(d.x_offset, 0.25);
  EXPECT_EQ(d.y_offset, -1);
  EXPECT_EQ(d.slide_amount, 0.9);
  EXPECT_EQ(d.min_damage, 10);
  EXPECT_EQ(d.max_damage, 20);
  EXPECT_EQ(d.blend_priority, 3);
  EXPECT_EQ(d.composite_priority, 2);
  EXPECT_EQ(d.color, 0x3060A0u);
  EXPECT_TRUE(d.sink && d.no_walk && d.push && d.random_offset && d.same_type_edge_mode);
  EXPECT_FALSE(d.sinking);  // a separate flag
  EXPECT_TRUE(ground_of("<Sinking/>").sinking);
  EXPECT_FALSE(ground_of("<Sinking/>").sink);
  // An element that is present but empty reads as 0, not as the default speed of 1.
  EXPECT_EQ(ground_of("<Speed/>").speed, 0);
  EXPECT_TRUE(std::isnan(ground_of("<Speed>abc</Speed>").speed));
  // Unparsable text goes through NaN to 0 for a whole number, so the default of -1 is not used,
  // while the speed above, a double, keeps the NaN.
  EXPECT_EQ(ground_of("<BlendPriority>abc</BlendPriority>").blend_priority, 0);
  // The source element travels with the definition, so its children can still be looked up after
  // parsing.
  EXPECT_EQ(d.element.child_text("DisplayId"), "Lava");
}

TEST(GroundDef, CornersNeedAnEdgeAndTopAnimateNeedsATop) {
  // Without an Edge even a Corner holding a proper texture is ignored.
  const GroundDef no_edge = ground_of("<Corner>" + std::string(kCell) + "</Corner><InnerCorner/>");
  EXPECT_FALSE(no_edge.corner);
  EXPECT_FALSE(no_edge.inner_corner);
  // InnerCorner stands before Edge here. Children are found by name, so their order in the
  // document does not matter, and an empty Edge is enough to enable the corners.
  const GroundDef edged = ground_of("<InnerCorner>" + std::string(kCell) + "</InnerCorner><Edge/>");
  ASSERT_TRUE(edged.edge);
  EXPECT_EQ(edged.edge->kind, TextureKind::Empty);
  EXPECT_FALSE(edged.corner);
  ASSERT_TRUE(edged.inner_corner);
  EXPECT_EQ(edged.inner_corner->cell, (SheetCell{"ground", 1}));

  // TopAnimate is only looked up once a Top was found, so on its own it leaves `top` unset. A Top
  // without TopAnimate gets a default animation with no movement.
  EXPECT_FALSE(ground_of("<TopAnimate dx=\"1\">Wave</TopAnimate>").top);
  const GroundDef top = ground_of("<Top>" + std::string(kCell) + "</Top>");
  ASSERT_TRUE(top.top);
  EXPECT_EQ(top.top->second.kind, GroundAnimateKind::NoAnimation);
  EXPECT_EQ(top.top->second.dx, 0);
  const GroundDef animated = ground_of("<TopAnimate dx=\"0.5\" dy=\"-0.25\">Flow</TopAnimate><Top/>");
  ASSERT_TRUE(animated.top);
  EXPECT_EQ(animated.top->second.kind, GroundAnimateKind::Flow);
  EXPECT_EQ(animated.top->second.dx, 0.5);
  EXPECT_EQ(animated.top->second.dy, -0.25);
}

// The text is trimmed when the tree is built, which is why " Flow " matches. Case is not forgiven,
// and of two Animate elements the first one counts.
TEST(GroundDef, AnimateKinds) {
  const struct {
    const char* inner;
    GroundAnimateKind kind;
  } cases[] = {{"<Animate>Wave</Animate>", GroundAnimateKind::Wave},
               {"<Animate> Flow </Animate>", GroundAnimateKind::Flow},
               {"<Animate>wave</Animate>", GroundAnimateKind::NoAnimation},
               {"<Animate/>", GroundAnimateKind::NoAnimation},
               {"<Animate>Wave</Animate><Animate>Flow</Animate>", GroundAnimateKind::Wave}};
  for (const auto& c : cases) EXPECT_EQ(ground_of(c.inner).animate.kind, c.kind) << c.inner;
  // The offsets are parsed independently of the kind: dx accepts hexadecimal, and an unparsable dy
  // becomes NaN without disturbing dx or Wave.
  const GroundAnimate a = ground_of("<Animate dx=\"0x2\" dy=\"x\">Wave</Animate>").animate;
  EXPECT_EQ(a.dx, 2);
  EXPECT_TRUE(std::isnan(a.dy));
}

TEST(ParticleDef, DefaultsAndSizes) {
  const ParticleDef d = particle_of(kCell);
  EXPECT_EQ(d.size, 100);
  EXPECT_EQ(d.z, 0);
  EXPECT_EQ(d.duration, 0);
  EXPECT_TRUE(d.animations.empty());
  EXPECT_EQ(d.texture.cell, (SheetCell{"ground", 1}));
  // The size is a whole number: 12.9 loses its fraction, and empty, infinite or unparsable text
  // gives 0. The default of 100 applies only when there is no Size element.
  const struct {
    const char* size;
    int32_t expected;
  } cases[] = {{"0x40", 64}, {"12.9", 12}, {"", 0}, {"inf", 0}, {"x", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(particle_of(std::string("<Size>") + c.size + "</Size>").size, c.expected) << c.size;
  }
  const ParticleDef full = particle_of("<Z>0.5</Z><Duration>2.5</Duration><Animation><Frame/></Animation>");
  EXPECT_EQ(full.z, 0.5);
  EXPECT_EQ(full.duration, 2.5);
  ASSERT_EQ(full.animations.size(), 1u);
  // Z is a plain double, so bad text stays visible as NaN, where Size would turn it into 0.
  EXPECT_TRUE(std::isnan(particle_of("<Z>x</Z>").z));
}
