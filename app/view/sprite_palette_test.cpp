#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "view/effects.hpp"
#include "view/view_fixture.hpp"

namespace qlm::app {
namespace {

using namespace testing;

// The palette is read from the sprite store's sheet: the opaque pixels of the type's cell, in
// row order, and nothing of the neighbouring cell.
TEST(SpritePalette, OpaquePixelsOfTheTypesCellCachedPerType) {
  Sprites sprites;
  Image sheet = blank_image(4, 2);
  put(sheet, 0, 0, 0x010203FF);
  put(sheet, 1, 1, 0x04050601);
  put(sheet, 2, 0, 0xAABBCCFF);  // the next cell
  add_image_set(sprites, "cells", std::move(sheet), 2, 2);
  const data::Definitions defs = world::testing::make_defs(
      "", R"(<Object type="0x10" id="Box"><Texture><File>cells</File><Index>0</Index></Texture></Object>
             <Object type="0x11" id="Ghost"><Texture><File>missing</File><Index>0</Index></Texture></Object>)");
  Effects effects;
  EXPECT_THAT(effects.sprite_colors(0x10, sprites, defs), ::testing::ElementsAre(0x010203u, 0x040506u));
  sprites.sheets.clear();  // a second call reads the cache, not the store
  EXPECT_EQ(effects.sprite_colors(0x10, sprites, defs).size(), 2u);
  EXPECT_TRUE(effects.sprite_colors(0x11, sprites, defs).empty());
  EXPECT_TRUE(effects.sprite_colors(0x99, sprites, defs).empty());
}

}  // namespace
}  // namespace qlm::app
