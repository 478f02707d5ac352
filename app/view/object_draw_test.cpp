/*
 * Checks how world objects become sprites, first through the pure helpers (walk periods, facing,
 * attack frames, hallucination, shade, shadow, shot size) and then through whole draws on a null
 * device. The drawing tests put objects into a small bench world, draw them, and read back two
 * things: the instances handed to the renderer and the keys left in the redraw cache, which tell
 * the picture, size, mirroring and dyes that were chosen. Single draws start from an empty cache
 * so that a key can only come from the object just drawn. The last fixture does the opposite: it
 * leaves the caches filled from frame to frame and compares the result byte for byte with a frame
 * whose pictures are chosen again.
 */
#include "view/object_draw.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include "gfx/lookups.hpp"
#include "view/object_passes.hpp"
#include "view/view_fixture.hpp"

namespace qlm::app {
namespace {

using namespace testing;
using world::condition_bit;
using world::ConditionEffect;

constexpr double kPi = std::numbers::pi;

TEST(WalkPeriod, PlayersAndOtherObjects) {
  // The expected periods agree with 3.5 divided by the speed, cut to whole milliseconds: 3.5 ÷
  // 0.0096 = 364.6 gives 364, and the speed of 0.004 for an absent stat gives 875.
  EXPECT_DOUBLE_EQ(other_player_speed(75, 0), 0.0096);
  EXPECT_EQ(player_walk_period(other_player_speed(75, 0)), 364);
  EXPECT_EQ(player_walk_period(other_player_speed(std::nullopt, 0)), 875);
  const uint64_t slowed = world::condition_bit(world::ConditionEffect::Slowed);
  // Slowed takes away what the stat adds: 75 falls back to 0.004, the speed that a stat of 0 has
  // before the factor of 1.35.
  EXPECT_DOUBLE_EQ(other_player_speed(75, slowed), 0.004);
  const uint64_t speedy = world::condition_bit(world::ConditionEffect::NinjaSpeedy);
  EXPECT_DOUBLE_EQ(other_player_speed(0, speedy), 0.004 * 1.35);
  // The player's period is bounded on both sides, so a speed of 0 gives a finite 2000 ms instead
  // of a division by zero, and a huge speed still leaves 100 ms.
  EXPECT_EQ(player_walk_period(0), 2000);
  EXPECT_EQ(player_walk_period(1), 100);
  EXPECT_EQ(object_walk_period(0.001), 800);
  // A standing object must also get a finite, nonzero period, because the walking phase is a
  // remainder of it. Both periods expected here are multiples of 400.
  EXPECT_EQ(object_walk_period(0), 500400);
}

TEST(Facing, SectorsAndRowsOfEachLayout) {
  // Both ends of the range point left and must meet in sector 0. A result of 8 for +π would lie
  // outside the eight sectors that facing_row knows.
  EXPECT_EQ(facing_sector(-kPi), 0u);
  EXPECT_EQ(facing_sector(kPi), 0u);
  EXPECT_EQ(facing_sector(-kPi / 2), 2u);
  EXPECT_EQ(facing_sector(0), 4u);
  EXPECT_EQ(facing_sector(kPi / 4 + 0.01), 5u);
  // NaN has no direction, but it must still give a valid sector.
  EXPECT_EQ(facing_sector(std::nan("")), 0u);

  using assets::Dir;
  // One row in layout "right": only row 0, mirrored when facing left.
  for (uint32_t sector = 0; sector < 8; ++sector) {
    // The result is optional, so it is asserted before it is read. A single right-facing row is
    // enough for all eight sectors, since each of them can fall back on right or left.
    const auto row = facing_row(sector, 1, Dir::right);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->row, 0u);
  }
  // Left has no row of its own in a sheet: it is the right row drawn mirrored.
  EXPECT_TRUE(facing_row(0, 1, Dir::right)->mirrored);
  // Two rows: no up row, so sector 1 shows left (mirrored) and sector 2 right; down in 5 and 6.
  EXPECT_EQ(facing_row(1, 2, Dir::right), (FacingRow{0, true, false}));
  EXPECT_EQ(facing_row(2, 2, Dir::right), (FacingRow{0, false, false}));
  // The second row of this layout looks down at the viewer. It is never mirrored, and
  // front_or_back is set, which the walking code needs to tell a front view from a side view.
  EXPECT_EQ(facing_row(5, 2, Dir::right), (FacingRow{1, false, true}));
  EXPECT_EQ(facing_row(6, 2, Dir::right), (FacingRow{1, false, true}));
  // The third row is the up row. With it present, sector 1 no longer falls back to left as it did
  // with two rows.
  EXPECT_EQ(facing_row(1, 3, Dir::right), (FacingRow{2, false, true}));
  // Layout "down": right and left on row 1, down on row 0.
  EXPECT_EQ(facing_row(4, 3, Dir::down), (FacingRow{1, false, false}));
  // With only the down row there is nothing to show for right, so even sector 4 takes row 0,
  // unmirrored.
  EXPECT_EQ(facing_row(4, 1, Dir::down), (FacingRow{0, false, true}));
}

TEST(AttackFrames, TwoFramesSplitTheAttack) {
  // Two frames share the 300 ms evenly, 150 ms each, so the change falls exactly between 149 and
  // 150.
  EXPECT_EQ(attack_frame_index(0, 2), 0u);
  EXPECT_EQ(attack_frame_index(149, 2), 0u);
  EXPECT_EQ(attack_frame_index(150, 2), 1u);
  EXPECT_EQ(attack_frame_index(299, 2), 1u);
  EXPECT_EQ(attack_frame_index(-1, 2), 1u);  // wrapped times count from the remainder
  // With a single kept frame the index has to stay 0 for the whole attack, or it would point past
  // the kept frames.
  EXPECT_EQ(attack_frame_index(200, 1), 0u);
}

TEST(Hallucination, OneStableCellPerObject) {
  // The unsigned operand makes the product wrap at 32 bits. For id 1 the shifted hash is 0x9E3779
  // = 10368889, which leaves cell 113 after mod 239.
  EXPECT_EQ(hallucination_cell(1), ((1u * 0x9E3779B1u) >> 8) % 239);
  EXPECT_EQ(hallucination_cell(12345), hallucination_cell(12345));
  // The bound matters because the cell number is turned straight into a sheet position. The
  // bench's sheet has 16 × 16 = 256 cells, so any number below 239 lies on it.
  for (uint32_t id = 0; id < 1000; ++id) EXPECT_LT(hallucination_cell(id), 239u);
}

TEST(WallShade, SidesAndTopsUnderTheLight) {
  // The south side of a wall (edge running west) faces the viewer at angle 0 with shade 0.75.
  EXPECT_FLOAT_EQ(lit_shade({-(0.0), -1, 0}), 0.75f);
  // The west side: normal (−(y₁ − y₀), x₁ − x₀) of the edge (x, y+1) → (x, y), i.e. (1, 0).
  EXPECT_NEAR(lit_shade({1, 0, 0}), 0.8168, 1e-4);
  // The expected values fit a light along (1, 3, 2) ÷ √14: 0.75 + 0.25 × 1 ÷ √14 = 0.8168 for the
  // west side and 0.75 + 0.25 × 2 ÷ √14 = 0.8836 for a top. A side turned away from the light
  // stays at 0.75 and gets no darker.
  EXPECT_NEAR(lit_shade({0, 0, 1}), 0.8836, 1e-4);
  // This normal has length 3, yet the result is that of a unit normal, so callers may pass edge
  // differences without normalising them.
  EXPECT_FLOAT_EQ(lit_shade({0, 3, 0}), static_cast<float>(0.75 + 0.25 * 0.8017837257372732));
}

TEST(Shadow, SizesAndTheDisc) {
  const ShadowExtent e = shadow_extent(100, 200, 1);
  EXPECT_FLOAT_EQ(2 * e.hx, 120);
  EXPECT_FLOAT_EQ(2 * e.hy, 60);
  const assets::RgbaImage disc = shadow_image();
  // The image is 64 pixels wide with four bytes to a pixel, and alpha is the fourth byte.
  auto alpha = [&](uint32_t x, uint32_t y) { return disc.pixels[(y * 64 + x) * 4 + 3]; };
  // The centre of an even-sized image lies between its middle pixels, so (31, 31) and (32, 32) are
  // equally near to it and must be equally dark.
  EXPECT_EQ(alpha(31, 31), 125);
  EXPECT_EQ(alpha(32, 32), 125);
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(63, 0), 0);
  EXPECT_EQ(alpha(63, 32), 2);  // just inside the inscribed circle
  // The corner is fully transparent but still carries full red: the disc is shaped by alpha alone.
  EXPECT_EQ(disc.pixels[0], 255);
}

TEST(ShotSize, WidePicturesAndPetLooks) {
  EXPECT_EQ(shot_size(100, 8, std::nullopt), 100);
  EXPECT_EQ(shot_size(100, 16, std::nullopt), 50);  // counted as 8 pixels wide
  EXPECT_EQ(shot_size(100, 8, 0.6f), 60);
  // A scale of 0 must not make the shot vanish, so the size never goes below 1.
  EXPECT_EQ(shot_size(100, 8, 0.0f), 1);
  // 3 × 0.6 = 1.8 is rounded to 2; cutting it off would give 1.
  EXPECT_EQ(shot_size(3, 8, 0.6f), 2);
}

// ---- draw_object over a renderer on the null device ----------------------------------------

const char* kObjects = R"(
  <Object type="0x0301" id="Hero"><Class>Player</Class><Player/>
    <Texture><File>chars8</File><Index>0</Index></Texture></Object>
  <Object type="0x0302" id="Pet"><Class>Character</Class><Texture><File>chars8</File><Index>1</Index></Texture></Object>
  <Object type="0x0303" id="Slime"><Enemy/><Size>150</Size><Texture><File>chars8</File><Index>2</Index></Texture>
    <AltTexture id="3"><Texture><File>chars8</File><Index>5</Index></Texture></AltTexture></Object>
  <Object type="0x0304" id="Skin"><Size>50</Size><Texture><File>chars8</File><Index>3</Index></Texture></Object>
  <Object type="0x0305" id="Merchant"><Class>Merchant</Class>
    <AnimatedTexture><File>players</File><Index>0</Index></AnimatedTexture></Object>
  <Object type="0x0306" id="Ware"><Texture><File>chars8</File><Index>4</Index></Texture>
    <Mask><File>masks8</File><Index>0</Index></Mask><Tex1>0x01FF0000</Tex1></Object>
  <Object type="0x0307" id="Rug"><DrawOnGround/><Texture><File>chars8</File><Index>6</Index></Texture></Object>
  <Object type="0x0308" id="Bat"><Flying/><Size>150</Size><Texture><File>chars8</File><Index>2</Index></Texture></Object>
  <Object type="0x0309" id="Statue"><ProtectFromSink/><Size>150</Size>
    <Texture><File>chars8</File><Index>2</Index></Texture></Object>
  <Object type="0x030a" id="Knight"><Class>Player</Class><Player/>
    <AnimatedTexture><File>players</File><Index>1</Index></AnimatedTexture></Object>
  <Object type="0x030b" id="Broken"><AnimatedTexture><File>noblocks</File><Index>1</Index></AnimatedTexture></Object>
  <Object type="0x030c" id="Blank"><Texture><File>nocols</File><Index>1</Index></Texture></Object>
  <Object type="0x030d" id="Wide"><Texture><File>wide16</File><Index>0</Index></Texture></Object>
  <Object type="0x030e" id="Ghost"><Texture><File>missing</File><Index>0</Index></Texture></Object>
  <Object type="0x030f" id="Runner"><AnimatedTexture><File>players</File><Index>1</Index></AnimatedTexture></Object>
  <Object type="0x0310" id="Walker"><AnimatedTexture><File>players</File><Index>2</Index></AnimatedTexture></Object>
)";

// The type numbers 0x10 and 0x11 are repeated as plain numbers wherever a test lays a tile, so
// they have to be changed together.
const char* kGrounds = R"(
  <Ground type="0x10" id="Mud"><Texture><File>ground</File><Index>0</Index></Texture><Sink/></Ground>
  <Ground type="0x11" id="Grass"><Texture><File>ground</File><Index>1</Index></Texture></Ground>
)";

// Frames of 8 × 8 in blocks of 7 columns × 3 rows, two blocks to a row. Character 0 has no
// column 3 or 6; character 1 has every column but 3, so its second attack frame is double-wide;
// character 2 has only columns 0 and 1.
Image character_sheet(uint32_t rgb) {
  // Two blocks of 56 × 24 side by side and two rows of them. Character 2 therefore starts the
  // second row, at (0, 24).
  Image sheet = blank_image(112, 48);
  for (uint32_t c = 0; c < 3; ++c) {
    for (uint32_t column = 0; column < 7; ++column) {
      // The gaps are the point of this sheet: a cell left blank counts as a frame the character
      // does not have, and the walking and attack tests depend on which ones are absent.
      if (column == 3 || (c == 0 && column == 6) || (c == 2 && column > 1)) continue;
      for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 8; ++x)
          put(sheet, c % 2 * 56 + column * 8 + x, c / 2 * 24 + y, rgb << 8 | 0xFF);
    }
  }
  return sheet;
}

// The test framework builds a new fixture for each test, so a test may change sprites, tiles or
// effects freely. Within one test they persist from case to case.
struct DrawObject : ::testing::Test {
  ViewBench bench{kObjects, kGrounds};
  static constexpr int32_t kNow = 1000;

  void SetUp() override {
    Sprites& s = bench.sprites;
    std::vector<Image> cells;
    // The object definitions name cells 0 to 6 of this set, so it must hold at least that many.
    for (uint32_t k = 0; k < 8; ++k) cells.push_back(cell(0x202020 * (k + 1)));
    add_image_set(s, "chars8", strip(cells), 8, 8);
    add_image_set(s, "wide16", solid(16, 8, 0x4080C0), 16, 8);
    add_image_set(s, "masks8", solid(8, 8, 0xFF0000), 8, 8);
    // Drawing code looks this set up by name for hallucinations. At 128 × 128 it has 16 cells to a
    // row, which the hallucination test uses to work out positions.
    add_image_set(s, "lofiChar8x8", solid(128, 128, 0xC0C0C0), 8, 8);
    add_image_set(s, "ground", strip({cell(0x604020), cell(0x20A020)}), 8, 8);
    // The mask is a second sheet of the same layout, so a frame's mask lies at the frame's own
    // position on it. The numbers are frame size, block size, blocks per row and block count.
    add_animated(s, "players", character_sheet(0x3060FF), 8, 8, 56, 24, 2, 3, character_sheet(0xFF0000));
    // Sheets that cannot be indexed: no block per row, no cell per row.
    add_animated(s, "noblocks", solid(56, 24, 0xFFFFFF), 8, 8, 56, 24, 0, 2);
    // Written into the map directly, because the count of 0 columns has to contradict the
    // picture's real width of four cells.
    s.image_sets["nocols"] = ImageSet{add_sheet(s, solid(32, 8, 0xFFFFFF)), 8, 8, 0, 4};
    // Object 1 is the viewing player. Tests give other objects ids from 2 up, so that they count
    // as somebody else's.
    bench.world.player_id = 1;
    bench.add(1, "Hero", 8.5, 8.5);
  }

  SheetRegion cell_of(std::string_view set, uint32_t k) const {
    // An unknown cell gives an empty region, so a misspelt set name shows up as a failed
    // comparison instead of reading an empty optional.
    return image_set_cell_region(bench.sprites, set, k).value_or(SheetRegion{});
  }
  // A frame of the "players" sheet (or its mask).
  SheetRegion frame(uint32_t character, uint32_t column, uint32_t row, bool mask = false) const {
    // Works out the position by hand instead of asking the code under test. For example, character
    // 1, column 5, row 0 is at x = 56 + 40 = 96, y = 0.
    const AnimatedSheet& a = bench.sprites.animated.at("players");
    return SheetRegion{static_cast<uint16_t>(mask ? *a.mask : a.sheet),
                       static_cast<uint16_t>(character % 2 * 56 + column * 8),
                       static_cast<uint16_t>(character / 2 * 24 + row * 8), 8, 8};
  }

  struct Drawn {
    std::optional<Anchor> anchor;
    std::vector<render::Instance> instances;
    std::vector<std::pair<RedrawKey, RedrawnSprite>> redrawn;
  };
  // Draws one object afresh: empty lists and an empty redraw cache.
  Drawn draw(const ViewParams& view, uint32_t id) {
    bench.renderer->begin_frame();
    // Without this, entries of an earlier case would stay in the cache, and redrawn[0] could be
    // the wrong one.
    bench.redraw.sprites.clear();
    const world::WorldObject& o = bench.world.objects.at(id);
    Drawn d;
    // The definition is dereferenced unchecked, so the object's type must be one of those in
    // kObjects.
    d.anchor = draw_object(bench.scene(view), o, *bench.defs.object(o.type));
    // Copied, not referenced: some tests draw twice and compare, and the renderer's list is
    // started again by the next begin_frame.
    d.instances = bench.renderer->instances;
    for (const auto& [key, entry] : bench.redraw.sprites) d.redrawn.emplace_back(key, entry.sprite);
    return d;
  }
  ViewParams view() const {
    ViewParams v = bench.view();
    // A fixed clock makes walking, attacks and pulses repeatable. Tests that need another moment
    // overwrite it in their copy.
    v.now = kNow;
    return v;
  }
};

TEST_F(DrawObject, OtherPlayersAndPetsFadeByTheirSettings) {
  struct Case {
    const char* what;
    uint32_t id;
    const char* type;
    world::StatTable stats;
    float player_opacity, pet_opacity;
    bool player_known;
    std::optional<float> alpha;  // none: nothing drawn
  };
  // The pet cases turn on stat 143: a pet whose value equals the player's id is drawn at full
  // opacity, any other takes pet_opacity. While the player is unknown nothing can be recognised as
  // one's own, so even object 1 fades like a stranger.
  const Case cases[] = {
      {"other player at 0", 2, "Hero", {}, 0, 1, true, std::nullopt},
      {"other player at half", 2, "Hero", {}, 0.5f, 1, true, 0.5f},
      {"own object", 1, "Hero", {}, 0, 0, true, 1},
      {"own pet", 2, "Pet", {{143, 1}}, 1, 0.3f, true, 1},
      {"other pet", 2, "Pet", {{143, 7}}, 1, 0.3f, true, 0.3f},
      {"other pet at 0", 2, "Pet", {{143, 7}}, 1, 0, true, std::nullopt},
      {"pet while the player is unknown", 2, "Pet", {{143, 1}}, 1, 0.3f, false, 0.3f},
      {"player while the player is unknown", 1, "Hero", {}, 0.25f, 1, false, 0.25f},
      {"monster", 2, "Slime", {}, 0, 0, true, 1},
  };
  for (const Case& c : cases) {
    // Object 1 already stands in the world from SetUp.
    if (c.id != 1) bench.add(c.id, c.type, 9.5, 8.5, c.stats);
    bench.world.player_id = c.player_known ? std::optional<uint32_t>(1) : std::nullopt;
    ViewParams v = view();
    v.player_opacity = c.player_opacity;
    v.pet_opacity = c.pet_opacity;
    const Drawn d = draw(v, c.id);
    // At opacity 0 the object is left out altogether. An invisible instance would be wasted, and
    // an anchor would let other things attach to a sprite that is not there.
    if (!c.alpha) {
      EXPECT_FALSE(d.anchor) << c.what;
      EXPECT_TRUE(d.instances.empty()) << c.what;
      continue;
    }
    EXPECT_TRUE(d.anchor) << c.what;
    ASSERT_EQ(d.instances.size(), 1u) << c.what;
    EXPECT_FLOAT_EQ(d.instances[0].mul[3], *c.alpha) << c.what;
  }
}

TEST_F(DrawObject, LookComesFromSkinAlternativeOrWare) {
  const int32_t slime = bench.type("Slime"), skin = bench.type("Skin"), ware = bench.type("Ware");
  struct Case {
    const char* what;
    const char* type;
    world::StatTable stats;
    std::optional<SheetRegion> region;  // none: nothing drawn
    int32_t size;
    bool mirrored;
    std::optional<Dyes> dyes;
  };
  // The ware brings its own dye and mask from its definition. Its second dye is not set and stays
  // 0.
  const Dyes ware_dyes{cell_of("masks8", 0), 0x01FF0000, 0};
  const auto none = std::nullopt;
  // Stat 76 names a skin, 61 an alternative texture and 34 a merchant's ware. A skin changes the
  // picture but not the size: Slime wearing Skin stays at 150, not 50. Values of 0x10000 and more
  // check that a type is not cut to 16 bits: 0x10304 would otherwise become 0x0304, a real skin.
  // Unknown skins, alternatives and wares fall back to the object's own picture.
  const Case cases[] = {
      {"own texture", "Slime", {}, cell_of("chars8", 2), 150, false, none},
      {"skin, own size", "Slime", {{76, skin}}, cell_of("chars8", 3), 150, false, none},
      {"unknown skin", "Slime", {{76, 0x7777}}, cell_of("chars8", 2), 150, false, none},
      {"skin beyond 16 bits", "Slime", {{76, 0x10000 + skin}}, cell_of("chars8", 2), 150, false, none},
      {"alternative", "Slime", {{61, 3}}, cell_of("chars8", 5), 150, false, none},
      {"unknown alternative", "Slime", {{61, 9}}, cell_of("chars8", 2), 150, false, none},
      {"the skin's alternative", "Skin", {{76, slime}, {61, 3}}, cell_of("chars8", 5), 50, false, none},
      {"merchant facing left", "Merchant", {}, frame(0, 0, 0), 100, true, none},
      {"merchant's ware, unmirrored and dyed",
       "Merchant",
       {{34, ware}},
       cell_of("chars8", 4),
       100,
       false,
       ware_dyes},
      {"unknown ware", "Merchant", {{34, 0x7777}}, frame(0, 0, 0), 100, true, none},
      {"ware beyond 16 bits", "Merchant", {{34, 0x10000 + ware}}, frame(0, 0, 0), 100, true, none},
      {"ware without a picture", "Merchant", {{34, bench.type("Ghost")}}, none, 0, false, none},
  };
  for (const Case& c : cases) {
    world::WorldObject& o = bench.add(2, c.type, 9.5, 8.5, c.stats);
    // Facing left mirrors the merchant's own frame, so the unmirrored ware shows that the mirror
    // flag belongs to the picture and not to the object.
    o.facing = kPi;
    const Drawn d = draw(view(), 2);
    // A known ware whose picture cannot be found draws nothing. It does not fall back to the
    // merchant as an unknown ware does.
    if (!c.region) {
      EXPECT_FALSE(d.anchor) << c.what;
      EXPECT_TRUE(d.instances.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(d.redrawn.size(), 1u) << c.what;
    const RedrawKey& key = d.redrawn[0].first;
    EXPECT_EQ(key.region, *c.region) << c.what;
    EXPECT_EQ(key.size, c.size) << c.what;
    EXPECT_EQ(key.mirrored, c.mirrored) << c.what;
    EXPECT_EQ(key.dyes, c.dyes) << c.what;
    EXPECT_EQ(d.instances.size(), 1u) << c.what;
  }
}

TEST_F(DrawObject, AnimatedCharacterTakesItsDyesFromStatsThroughTheMask) {
  struct Case {
    double facing;
    uint32_t row;
    bool mirrored;
  };
  // Right, left and towards the viewer. Left reuses row 0 with the mirror flag, so its mask must
  // also come from row 0.
  for (const Case& c : {Case{0, 0, false}, Case{kPi, 0, true}, Case{kPi / 2, 1, false}}) {
    world::WorldObject& o = bench.add(2, "Knight", 9.5, 8.5, {{32, 0x01FF0000}, {33, 0x010000FF}});
    o.facing = c.facing;
    const Drawn d = draw(view(), 2);
    ASSERT_EQ(d.redrawn.size(), 1u) << c.facing;
    const RedrawKey& key = d.redrawn[0].first;
    EXPECT_EQ(key.region, frame(1, 0, c.row)) << c.facing;
    EXPECT_EQ(key.mirrored, c.mirrored) << c.facing;
    // Picture and mask have to be the same column and row, or the dyes would colour the wrong
    // pixels. Stat 32 supplies the first dye and stat 33 the second.
    EXPECT_EQ(key.dyes, (Dyes{frame(1, 0, c.row, true), 0x01FF0000, 0x010000FF})) << c.facing;
  }
}

TEST_F(DrawObject, WalkingAlternatesItsFramesAndMirrorsAMissingSecondStep) {
  // A speed of 0.001 gives an 800 ms cycle: 200 ms into it the first step, 700 ms the second.
  struct Case {
    const char* type;
    bool moving;
    double facing;
    int32_t now;
    SheetRegion region;
    bool mirrored;
  };
  // The phase comes from the clock alone: 1000 mod 800 = 200 lies in the first half of the cycle
  // and 1500 mod 800 = 700 in the second. Mirroring the first step only passes for a second one
  // when seen from the front; sideways it would turn the character round, so the standing frame is
  // shown.
  const Case cases[] = {
      {"Runner", true, 0, 1000, frame(1, 1, 0), false},
      {"Runner", true, 0, 1500, frame(1, 2, 0), false},
      {"Runner", false, 0, 1500, frame(1, 0, 0), false},
      {"Walker", true, kPi / 2, 1000, frame(2, 1, 1), false},  // facing the viewer
      {"Walker", true, kPi / 2, 1500, frame(2, 1, 1), true},   // no second step: the first, mirrored
      {"Walker", true, 0, 1500, frame(2, 0, 0), false},        // sideways: standing
  };
  for (const Case& c : cases) {
    world::WorldObject& o = bench.add(2, c.type, 9.5, 8.5);
    o.moving = c.moving;
    o.speed = 0.001;
    o.facing = c.facing;
    ViewParams v = view();
    v.now = c.now;
    const Drawn d = draw(v, 2);
    ASSERT_EQ(d.redrawn.size(), 1u) << c.type << " " << c.now;
    EXPECT_EQ(d.redrawn[0].first.region, c.region) << c.type << " " << c.facing << " " << c.now;
    EXPECT_EQ(d.redrawn[0].first.mirrored, c.mirrored) << c.type << " " << c.facing << " " << c.now;
  }
}

TEST_F(DrawObject, DoubleWideAttackFrameShiftsByAQuarterOfItsWidth) {
  // 200 ms into the attack the second frame (column 5) shows; character 1 has a column 6.
  struct Case {
    const char* type;
    double attack_angle;
    uint16_t width;
    float anchor_shift;
  };
  const Case cases[] = {
      {"Knight", 0, 16, 20},     // (104 − 24) ÷ 4: forward, to the right
      {"Knight", kPi, 16, -20},  // mirrored: to the left
      {"Merchant", 0, 8, 0},     // character 0 has no column 6
  };
  for (const Case& c : cases) {
    // The first dye is set so that the key holds a mask, whose width can then be compared with the
    // frame's.
    world::WorldObject& o = bench.add(2, c.type, 9.5, 8.5, {{32, 0x01FF0000}});
    // The attack began at 800, so 200 of its 300 ms have passed, which is in the second half.
    o.attack_time = kNow - 200;
    o.attack_angle = c.attack_angle;
    const Drawn d = draw(view(), 2);
    ASSERT_EQ(d.redrawn.size(), 1u) << c.type;
    const RedrawKey& key = d.redrawn[0].first;
    // Column 5 is at 56 + 40 = 96 for Knight and at 40 for Merchant. A double-wide frame starts in
    // the same column and runs on over column 6.
    EXPECT_EQ(key.region.x, (c.width == 16 ? 56 : 0) + 5 * 8) << c.type;
    EXPECT_EQ(key.region.w, c.width) << c.type;
    ASSERT_TRUE(key.dyes) << c.type;
    // A mask left at 8 pixels would leave half of the wide frame without its dyes.
    EXPECT_EQ(key.dyes->mask.w, c.width) << c.type;
    ASSERT_TRUE(d.anchor) << c.type;
    // The unshifted foot is at 9.5 × 50 = 475. The shift keeps the body on that spot while the
    // weapon half reaches out to one side.
    EXPECT_FLOAT_EQ(d.anchor->x, 475 + c.anchor_shift) << c.type;
  }
}

TEST_F(DrawObject, SinkingGroundLowersTheSpriteAndCutsItsFoot) {
  bench.world.set_tile(9, 8, 0x10);   // sinks 12 pixels
  bench.world.set_tile(10, 8, 0x11);  // does not sink
  struct Case {
    const char* type;
    double x;
    float sink;
  };
  // The three types share a picture and a size and differ only in their flags, so flying and
  // protection from sinking are what keep the second and third up.
  for (const Case& c :
       {Case{"Slime", 9.5, 12}, Case{"Bat", 9.5, 0}, Case{"Statue", 9.5, 0}, Case{"Slime", 10.5, 0}}) {
    bench.add(2, c.type, c.x, 8.5);
    const Drawn d = draw(view(), 2);
    ASSERT_EQ(d.instances.size(), 1u) << c.type;
    const RedrawnSprite& sprite = d.redrawn[0].second;
    const auto h = static_cast<float>(sprite.height);
    const render::Instance& i = d.instances[0];
    const float foot_y = 325;
    EXPECT_EQ(i.origin[1], foot_y - h + c.sink) << c.type << " " << c.x;
    // The top moves down by 12 and the height shrinks by 12, so the lower edge stays at 325, the
    // foot's place on the ground.
    EXPECT_FLOAT_EQ(i.axes[3], h * (1 - c.sink / h)) << c.type;
    // The texture is cut by the same fraction as the height. Otherwise the whole picture would be
    // squeezed instead of losing its foot.
    EXPECT_EQ(i.uv, page_uv(*bench.renderer, sprite.rect, {0, 0, 1, 1 - c.sink / h})) << c.type;
    // The anchor follows the lowered top, so whatever is placed by it sinks along with the sprite.
    EXPECT_EQ(d.anchor->y, i.origin[1]);
  }
}

TEST_F(DrawObject, DrawOnGroundLiesFlatOnItsSquareWithoutAnAnchor) {
  bench.add(2, "Rug", 9.7, 10.2);
  ViewParams v = view();
  v.hallucinating = true;  // a flat picture is never hallucinated
  const Drawn d = draw(v, 2);
  EXPECT_FALSE(d.anchor);
  // A flat picture goes straight from the sheet to the renderer, without size, outline or dyes
  // from the redraw cache.
  EXPECT_TRUE(d.redrawn.empty());
  ASSERT_EQ(d.instances.size(), 1u);
  const render::Instance& i = d.instances[0];
  // The position is rounded down to the square: (9.7, 10.2) lies in square (9, 10), whose corner
  // is on screen at (450, 400), and a square is 50 pixels wide.
  EXPECT_EQ(i.origin, (std::array<float, 2>{450, 400}));
  EXPECT_EQ(i.axes, (std::array<float, 4>{50, 0, 0, 50}));
  EXPECT_EQ(i.uv, page_uv(*bench.renderer, *sheet_atlas_rect(bench.sprites.sheets, cell_of("chars8", 6))));
  EXPECT_EQ(i.mul, (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(i.add, (std::array<float, 4>{0, 0, 0, 0}));
}

TEST_F(DrawObject, ColourPulseMultipliesAndAdds) {
  bench.add(2, "Slime", 9.5, 8.5);
  // Pulses are found by object id. This one starts at 200 and takes 1000 ms.
  bench.effects.pulses[2] = Pulse{200, 0xFF8000, 1000, 3};
  struct Case {
    int32_t now;
    float q;
  };
  // The strength is half a sine over the period. At 700 half of it has passed, so sin(π ÷ 2) × 0.5
  // = 0.5; at 450 a quarter, so sin(π ÷ 4) × 0.5 ≈ 0.354; at the start it is 0.
  for (const Case& c :
       {Case{700, 0.5f}, Case{450, static_cast<float>(std::sin(kPi / 4) * 0.5)}, Case{200, 0}}) {
    ViewParams v = view();
    v.now = c.now;
    const Drawn d = draw(v, 2);
    ASSERT_EQ(d.instances.size(), 1u);
    const render::Instance& i = d.instances[0];
    // The picture is dimmed by the strength and the pulse colour added in the same proportion, a
    // blend towards 0xFF8000 that leaves alpha alone.
    EXPECT_FLOAT_EQ(i.mul[0], 1 - c.q) << c.now;
    EXPECT_FLOAT_EQ(i.mul[2], 1 - c.q) << c.now;
    EXPECT_FLOAT_EQ(i.mul[3], 1) << c.now;
    EXPECT_FLOAT_EQ(i.add[0], c.q) << c.now;
    EXPECT_FLOAT_EQ(i.add[1], 128.0f / 255 * c.q) << c.now;
    EXPECT_FLOAT_EQ(i.add[2], 0) << c.now;
  }
}

TEST_F(DrawObject, PlayersBelowAFifthOfTheirHitPointsPulseRedInTenths) {
  struct Case {
    const char* type;
    int32_t hp;
    int32_t now;
    int tenths;
  };
  // The wave is |sin(now ÷ 200)|, cut down to whole tenths. That leaves few distinct tints: 0.479
  // becomes 4 and 0.9999 becomes 9, not 10.
  const Case cases[] = {
      {"Hero", 19, 100, 4},  // |sin(0.5)| = 0.479
      {"Hero", 19, 314, 9},  // |sin(1.57)| just below 1
      {"Hero", 19, 0, 0},    // sin(0) = 0
      {"Hero", 20, 100, 0},  // exactly a fifth
      {"Slime", 5, 100, 0},  // monsters never
  };
  for (const Case& c : cases) {
    // Stat 0 is the maximum and stat 1 the current hit points. The limit is strict: 19 of 100
    // pulses and 20 does not.
    bench.add(2, c.type, 9.5, 8.5, {{0, 100}, {1, c.hp}});
    ViewParams v = view();
    v.now = c.now;
    const Drawn d = draw(v, 2);
    ASSERT_EQ(d.instances.size(), 1u);
    // With 4 tenths this is 0.4 × 128 ÷ 255 ≈ 0.2, added to red and taken from green and blue.
    const auto p = static_cast<float>(c.tenths / 10.0 * 128 / 255);
    EXPECT_FLOAT_EQ(d.instances[0].add[0], p) << c.type << " " << c.hp << " " << c.now;
    EXPECT_FLOAT_EQ(d.instances[0].add[1], -p) << c.type << " " << c.hp << " " << c.now;
    EXPECT_FLOAT_EQ(d.instances[0].add[2], -p) << c.type << " " << c.hp << " " << c.now;
  }
}

TEST_F(DrawObject, ConditionsFilterAndFade) {
  using F = render::SpriteFilter;
  auto bits = [](std::initializer_list<ConditionEffect> effects) {
    uint64_t c = 0;
    for (ConditionEffect e : effects) c |= condition_bit(e);
    return c;
  };
  struct Case {
    const char* type;
    uint64_t conditions;
    F filter;
    float alpha;
  };
  // Grey wins over red when both apply, while the fade of Invisible is independent of the filter
  // and combines with it. For a monster only Stasis has an effect.
  const Case cases[] = {
      {"Hero", bits({ConditionEffect::Petrify}), F::Grey, 1},
      {"Hero", bits({ConditionEffect::Paused}), F::Grey, 1},
      {"Hero", bits({ConditionEffect::Stasis}), F::Grey, 1},
      {"Hero", bits({ConditionEffect::Curse}), F::Red, 1},
      {"Hero", bits({ConditionEffect::Curse, ConditionEffect::Petrify}), F::Grey, 1},
      {"Hero", bits({ConditionEffect::Invisible}), F::None, 0.4f},
      {"Hero", bits({ConditionEffect::Invisible, ConditionEffect::Curse}), F::Red, 0.4f},
      {"Slime", bits({ConditionEffect::Stasis}), F::Grey, 1},
      {"Slime", bits({ConditionEffect::Curse, ConditionEffect::Petrify, ConditionEffect::Paused}), F::None,
       1},
      {"Slime", bits({ConditionEffect::Invisible}), F::None, 1},
  };
  for (const Case& c : cases) {
    set_conditions(bench.add(2, c.type, 9.5, 8.5), c.conditions);
    const Drawn d = draw(view(), 2);
    ASSERT_EQ(d.instances.size(), 1u);
    // The filter has no field of its own in the instance: its number travels in the fourth
    // component of the added colour.
    EXPECT_EQ(d.instances[0].add[3], static_cast<float>(c.filter))
        << c.type << " " << std::hex << c.conditions;
    EXPECT_FLOAT_EQ(d.instances[0].mul[3], c.alpha) << c.type << " " << std::hex << c.conditions;
  }
}

TEST_F(DrawObject, HallucinationShowsOneStableCellPerObject) {
  ViewParams v = view();
  v.hallucinating = true;
  struct Case {
    uint32_t id;
    const char* type;
    int32_t size;  // int(min(old width ÷ 8, 1.5) × s)
  };
  // Width 8 gives a factor of 1, so Slime keeps 150 and Knight 100. Width 16 would give 2 but is
  // limited to 1.5, so Wide gets 150.
  for (const Case& c : {Case{2, "Slime", 150}, Case{3, "Wide", 150}, Case{4, "Knight", 100}}) {
    world::WorldObject& o = bench.add(c.id, c.type, 9.5, 8.5, {{32, 0x01FF0000}});
    o.facing = kPi;  // would be mirrored
    const uint32_t k = hallucination_cell(c.id);
    // For id 2 the hash gives cell 94, which is column 14 of row 5, at (112, 40).
    const SheetRegion expected{
        static_cast<uint16_t>(bench.sprites.image_sets.at("lofiChar8x8").sheet.value_or(0)),
        static_cast<uint16_t>(k % 16 * 8), static_cast<uint16_t>(k / 16 * 8), 8, 8};
    const Drawn first = draw(v, c.id);
    // Drawn from an emptied cache again, so an equal key shows that the choice depends on the id
    // and is not merely remembered.
    const Drawn again = draw(v, c.id);
    ASSERT_EQ(first.redrawn.size(), 1u) << c.type;
    const RedrawKey& key = first.redrawn[0].first;
    EXPECT_EQ(key.region, expected) << c.type;
    EXPECT_EQ(key.size, c.size) << c.type;
    EXPECT_FALSE(key.mirrored) << c.type;
    EXPECT_FALSE(key.dyes) << c.type;
    ASSERT_EQ(again.redrawn.size(), 1u);
    EXPECT_EQ(again.redrawn[0].first, key) << c.type;
  }
}

// Sheets without a block or a cell per row cannot be indexed: such objects draw nothing, and a
// hallucination over such a set shows the object as it is.
TEST_F(DrawObject, SheetsWithoutColumnsDrawNothing) {
  const int32_t broken = bench.type("Broken"), blank = bench.type("Blank");
  struct Case {
    const char* what;
    const char* type;
    world::StatTable stats;
  };
  // Finding a cell divides by the number of columns or blocks per row, so a count of 0 has to be
  // caught first. The merchant cases show that this also holds for a ware, where the merchant's
  // own picture must not step in.
  const Case cases[] = {
      {"character on a sheet of no blocks per row", "Broken", {}},
      {"cell of a set of no columns", "Blank", {}},
      {"ware of a character sheet of no blocks per row", "Merchant", {{34, broken}}},
      {"ware of a set of no columns", "Merchant", {{34, blank}}},
  };
  for (const Case& c : cases) {
    bench.add(2, c.type, 9.5, 8.5, c.stats);
    const Drawn d = draw(view(), 2);
    EXPECT_FALSE(d.anchor) << c.what;
    EXPECT_TRUE(d.instances.empty()) << c.what;
  }

  ImageSet& lofi = bench.sprites.image_sets.at("lofiChar8x8");
  // Made unusable only after the cases above. The change ends with this test's fixture.
  lofi.cols = 0;
  bench.add(2, "Slime", 9.5, 8.5);
  ViewParams v = view();
  v.hallucinating = true;
  const Drawn d = draw(v, 2);
  ASSERT_EQ(d.redrawn.size(), 1u);
  EXPECT_EQ(d.redrawn[0].first.region, cell_of("chars8", 2));
}

}  // namespace
}  // namespace qlm::app

namespace qlm::app {
namespace {

using namespace testing;

// Pictures kept from frame to frame must draw what pictures chosen afresh draw, whatever changes
// between the frames (objects of revision 0 are never kept).
struct KeptPictureFrames : DrawObject {
  std::optional<render::SpriteRect> shadow;
  // Lives as long as the test, because the steps change it one after another and their changes add
  // up.
  ViewParams frame_view = view();

  std::vector<render::Instance> frame() {
    bench.renderer->begin_frame();
    // Opened again for each frame and far larger than these few pictures need, so no redraw is put
    // off and the frames stay comparable.
    bench.redraw.open_frame_budget(uint64_t{1} << 30);
    std::vector<DrawItem> items;
    // The list holds facts taken from the objects at this moment, so it must be rebuilt after a
    // change and before the passes run.
    build_draw_list(frame_view.camera, 20, bench.world, bench.defs, frame_view.shots, items);
    DrawSortBuffers buffers;
    sort_draw_list(items, buffers);
    draw_object_passes(bench.scene(frame_view), items, shadow);
    return bench.renderer->instances;
  }
  std::vector<render::Instance> afresh() {
    std::vector<uint64_t> revisions;
    // Revision 0 turns keeping off for the object. The old revisions are saved in the map's order
    // and put back in the same order, which works because frame() neither adds nor removes
    // objects.
    for (auto& [id, o] : bench.world.objects) revisions.push_back(std::exchange(o.revision, 0));
    std::vector<render::Instance> drawn = frame();
    size_t k = 0;
    for (auto& [id, o] : bench.world.objects) o.revision = revisions[k++];
    return drawn;
  }
  world::WorldObject& add_kept(uint32_t id, std::string_view type, double x, world::StatTable stats = {}) {
    world::WorldObject& o = bench.add(id, type, x, 8.5, std::move(stats));
    // An object left at revision 0 would never be kept, and the comparison with afresh() would
    // then prove nothing.
    bench.world.stats_changed(o);
    return o;
  }
};

bool same_instances(std::span<const render::Instance> a, std::span<const render::Instance> b) {
  // Comparing bytes is stricter than comparing numbers: 0.0 and −0.0 count as different. The check
  // for empty lists keeps null pointers away from memcmp.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

TEST_F(KeptPictureFrames, AreWhatTheyWouldBeChosenAfresh) {
  // Ordinary ground under the slime at 10.5, so that a later step can make it sink. After stepping
  // aside to 10.87 the slime is still on this tile.
  bench.world.set_tile(10, 8, 0x11);
  // The references are used by the steps after more objects have been added, so the world's
  // objects must stay where they are in memory.
  world::WorldObject& knight = add_kept(2, "Knight", 9.5, {{32, 0x01FF0000}, {33, 0x010000FF}});
  world::WorldObject& slime = add_kept(3, "Slime", 10.5);
  add_kept(4, "Merchant", 11.5, {{world::stat::kMerchandise, static_cast<int32_t>(bench.type("Ware"))}});
  std::vector<render::Instance> before = frame();
  ASSERT_FALSE(before.empty());
  EXPECT_TRUE(same_instances(frame(), before));
  EXPECT_TRUE(same_instances(afresh(), before));

  // The camera stores the sine and cosine beside the angle. Setting only one of them would leave
  // facing and screen position at odds.
  const auto turn_camera = [&](double angle) {
    frame_view.camera.angle = angle;
    frame_view.camera.sin = std::sin(angle);
    frame_view.camera.cos = std::cos(angle);
  };
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // The order matters, since each step builds on the ones before. The attack is 100 ms old when it
  // shows and 500 ms old after the clock moves on, past its 300 ms. The clock then stands at 1400,
  // and the pulse that started at 200 with a period of 1400 has a strength of about 0.22, falling
  // to about 0.17 in the next step.
  const Step steps[] = {
      {"the knight turns", [&] { knight.facing = kPi / 2; }},
      {"the camera turns", [&] { turn_camera(kPi / 2); }},
      {"the knight grows",
       [&] {
         // A direct write to the stats has to be followed by stats_changed. Facing, position,
         // attack time and walking are changed in other steps without such a call and must be
         // noticed all the same.
         knight.stats[world::stat::kSize] = 150;
         bench.world.stats_changed(knight);
       }},
      {"another dye",
       [&] {
         knight.stats[world::stat::kTexture1] = 0x0100FF00;
         bench.world.stats_changed(knight);
       }},
      {"the slime steps aside", [&] { slime.x += 0.37; }},
      {"the ground under the slime sinks", [&] { bench.world.set_tile(10, 8, 0x10); }},
      {"the knight attacks", [&] { knight.attack_time = frame_view.now - 100; }},
      {"the attack is over", [&] { frame_view.now += 400; }},
      {"the slime pulses", [&] { bench.effects.pulses[3] = Pulse{200, 0xFF8000, frame_view.now, 3}; }},
      {"the pulse goes on", [&] { frame_view.now += 50; }},
      {"other players fade", [&] { frame_view.player_opacity = 0.5f; }},
      {"the camera moves", [&] { frame_view.camera.centre_x += 0.25; }},
      {"the knight walks",
       [&] {
         // By now the clock is at 1450, and 1450 mod 800 = 650 falls in the second step, so the
         // knight visibly leaves its standing frame.
         knight.moving = 1;
         knight.speed = 0.001;
       }},
  };
  for (const Step& step : steps) {
    step.change();
    const std::vector<render::Instance> after = frame();
    // The step must change something on screen, otherwise the two checks below would also pass for
    // a stale picture.
    EXPECT_FALSE(same_instances(after, before)) << step.what;
    // The first frame after a change may choose and keep new pictures. Drawing again checks the
    // frame that uses them.
    EXPECT_TRUE(same_instances(frame(), after)) << step.what << ", drawn again";
    EXPECT_TRUE(same_instances(after, afresh())) << step.what;
    before = after;
  }
}

}  // namespace
}  // namespace qlm::app
