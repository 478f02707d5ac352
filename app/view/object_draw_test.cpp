#include "view/object_draw.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "view/object_passes.hpp"

namespace qlm::app {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(WalkPeriod, PlayersAndOtherObjects) {
  EXPECT_DOUBLE_EQ(other_player_speed(75, 0), 0.0096);
  EXPECT_EQ(player_walk_period(other_player_speed(75, 0)), 364);
  EXPECT_EQ(player_walk_period(other_player_speed(std::nullopt, 0)), 875);
  const uint64_t slowed = world::condition_bit(world::ConditionEffect::Slowed);
  EXPECT_DOUBLE_EQ(other_player_speed(75, slowed), 0.004);
  const uint64_t speedy = world::condition_bit(world::ConditionEffect::NinjaSpeedy);
  EXPECT_DOUBLE_EQ(other_player_speed(0, speedy), 0.004 * 1.35);
  EXPECT_EQ(player_walk_period(0), 2000);
  EXPECT_EQ(player_walk_period(1), 100);
  EXPECT_EQ(object_walk_period(0.001), 800);
  EXPECT_EQ(object_walk_period(0), 500400);
}

TEST(Facing, SectorsAndRowsOfEachLayout) {
  EXPECT_EQ(facing_sector(-kPi), 0u);
  EXPECT_EQ(facing_sector(kPi), 0u);
  EXPECT_EQ(facing_sector(-kPi / 2), 2u);
  EXPECT_EQ(facing_sector(0), 4u);
  EXPECT_EQ(facing_sector(kPi / 4 + 0.01), 5u);
  EXPECT_EQ(facing_sector(std::nan("")), 0u);

  using assets::Dir;
  // One row in layout "right": only row 0, mirrored when facing left.
  for (uint32_t sector = 0; sector < 8; ++sector) {
    const auto row = facing_row(sector, 1, Dir::right);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->row, 0u);
  }
  EXPECT_TRUE(facing_row(0, 1, Dir::right)->mirrored);
  // Two rows: no up row, so sector 1 shows left (mirrored) and sector 2 right; down in 5 and 6.
  EXPECT_EQ(facing_row(1, 2, Dir::right), (FacingRow{0, true, false}));
  EXPECT_EQ(facing_row(2, 2, Dir::right), (FacingRow{0, false, false}));
  EXPECT_EQ(facing_row(5, 2, Dir::right), (FacingRow{1, false, true}));
  EXPECT_EQ(facing_row(6, 2, Dir::right), (FacingRow{1, false, true}));
  EXPECT_EQ(facing_row(1, 3, Dir::right), (FacingRow{2, false, true}));
  // Layout "down": right and left on row 1, down on row 0.
  EXPECT_EQ(facing_row(4, 3, Dir::down), (FacingRow{1, false, false}));
  EXPECT_EQ(facing_row(4, 1, Dir::down), (FacingRow{0, false, true}));
}

TEST(AttackFrames, TwoFramesSplitTheAttack) {
  EXPECT_EQ(attack_frame_index(0, 2), 0u);
  EXPECT_EQ(attack_frame_index(149, 2), 0u);
  EXPECT_EQ(attack_frame_index(150, 2), 1u);
  EXPECT_EQ(attack_frame_index(299, 2), 1u);
  EXPECT_EQ(attack_frame_index(-1, 2), 1u);  // wrapped times count from the remainder
  EXPECT_EQ(attack_frame_index(200, 1), 0u);
}

TEST(Hallucination, OneStableCellPerObject) {
  EXPECT_EQ(hallucination_cell(1), ((1u * 0x9E3779B1u) >> 8) % 239);
  EXPECT_EQ(hallucination_cell(12345), hallucination_cell(12345));
  for (uint32_t id = 0; id < 1000; ++id) EXPECT_LT(hallucination_cell(id), 239u);
}

TEST(WallShade, SidesAndTopsUnderTheLight) {
  // The south side of a wall (edge running west) faces the viewer at angle 0 with shade 0.75.
  EXPECT_FLOAT_EQ(lit_shade({-(0.0), -1, 0}), 0.75f);
  // The west side: normal (−(y₁ − y₀), x₁ − x₀) of the edge (x, y+1) → (x, y), i.e. (1, 0).
  EXPECT_NEAR(lit_shade({1, 0, 0}), 0.8168, 1e-4);
  EXPECT_NEAR(lit_shade({0, 0, 1}), 0.8836, 1e-4);
  EXPECT_FLOAT_EQ(lit_shade({0, 3, 0}), static_cast<float>(0.75 + 0.25 * 0.8017837257372732));
}

TEST(Shadow, SizesAndTheDisc) {
  const ShadowExtent e = shadow_extent(100, 200, 1);
  EXPECT_FLOAT_EQ(2 * e.hx, 120);
  EXPECT_FLOAT_EQ(2 * e.hy, 60);
  const assets::RgbaImage disc = shadow_image();
  auto alpha = [&](uint32_t x, uint32_t y) { return disc.pixels[(y * 64 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(31, 31), 125);
  EXPECT_EQ(alpha(32, 32), 125);
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(63, 0), 0);
  EXPECT_EQ(alpha(63, 32), 2);  // just inside the inscribed circle
  EXPECT_EQ(disc.pixels[0], 255);
}

TEST(ShotSize, WidePicturesAndPetLooks) {
  EXPECT_EQ(shot_size(100, 8, std::nullopt), 100);
  EXPECT_EQ(shot_size(100, 16, std::nullopt), 50);  // counted as 8 pixels wide
  EXPECT_EQ(shot_size(100, 8, 0.6f), 60);
  EXPECT_EQ(shot_size(100, 8, 0.0f), 1);
  EXPECT_EQ(shot_size(3, 8, 0.6f), 2);
}

}  // namespace
}  // namespace qlm::app
