/*
 * Loads four definitions out of type order, one without the Player flag and one of another class,
 * and checks that just Rogue (0x0300) and Wizard (0x0310) come back, the lower type first.
 */
#include "session/playable_classes.hpp"

#include <gtest/gtest.h>

namespace qlm::app {
namespace {

TEST(PlayableClasses, PlayerClassWithThePlayerFlagInTypeOrder) {
  data::Definitions defs;
  ASSERT_TRUE(data::load_object_defs(defs, R"(<Objects>
    <Object type="0x0310" id="Wizard"><Class>Player</Class><Player/></Object>
    <Object type="0x0300" id="Rogue"><Class>Player</Class><Player/></Object>
    <Object type="0x0320" id="Statue"><Class>Player</Class></Object>
    <Object type="0x0600" id="Mimic"><Class>Character</Class><Player/></Object>
  </Objects>)")
                  .ok());
  const auto classes = playable_classes(defs);
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[0]->id, "Rogue");
  EXPECT_EQ(classes[1]->id, "Wizard");
}

}  // namespace
}  // namespace qlm::app
