/*
 * Checks item colours with a table of small item definitions. Each row is built into its own set
 * of definitions, so the rows do not affect one another.
 */
#include "hud/item_colors.hpp"

#include "hud/hud_fixture.hpp"

namespace qlm::app {
namespace {

using testing::item_xml;

// The rows cover the order of the checks, where two marks compete, and the edges of the tier
// ranges: 0, 5, 6, 9, 10, 11 and 12, plus -1 below them.
TEST(ItemNameColor, FollowsLabelsTiersSetsAndSlotTypes) {
  struct Case {
    const char* children;
    const char* attributes;
    std::optional<uint32_t> colour;
  };
  const Case cases[] = {
      {"<Legendary/><Consumable/><SlotType>10</SlotType>", "", 0xFFC800},  // the label comes first
      {"<Admin/><Tier>1</Tier>", "", 0xFFC800},
      {"<Consumable/><Tier>7</Tier>", "", std::nullopt},
      {"<Treasure/><SlotType>1</SlotType>", "", std::nullopt},
      {"<Tier>T7</Tier>", "", 0x8A93A6},   // not a number
      {"<Tier> 7 </Tier>", "", 0xC9D2E3},  // trimmed
      {"<Tier>0</Tier>", "", 0x8A93A6},
      {"<Tier>5</Tier>", "", 0x8A93A6},
      {"<Tier>6</Tier>", "", 0xC9D2E3},
      {"<Tier>9</Tier>", "", 0xC9D2E3},
      {"<Tier>10</Tier>", "", 0x7FB2FF},
      {"<Tier>+11</Tier>", "", 0x7FB2FF},
      {"<Tier>12</Tier>", "", 0xFFC800},
      {"<Tier>-1</Tier>", "", 0xFFC800},
      {"<Tier>99999999999</Tier>", "", 0x8A93A6},  // out of the 32-bit range
      {"<Tier></Tier>", "", 0x8A93A6},
      {"<SlotType>1</SlotType>", "", 0xB070FF},
      {"<SlotType>1</SlotType>", " setType=\"0x1\"", 0xFF9900},
      {"<Tier>3</Tier>", " setType=\"0x1\"", 0x8A93A6},  // a tier wins over the set
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // The type in the XML must match the one looked up, or every row would give none.
    const auto defs = testing::objects_from(item_xml(0x100, c.children, c.attributes));
    EXPECT_EQ(item_name_color(defs, 0x100), c.colour) << c.children << c.attributes;
  }
  // With no definitions at all the type is unknown and has no colour.
  EXPECT_EQ(item_name_color(testing::objects_from(""), 0x100), std::nullopt);
}

}  // namespace
}  // namespace qlm::app
