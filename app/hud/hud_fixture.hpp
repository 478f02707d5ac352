#pragma once
// Test fixtures of the interface: definitions from XML text, world objects with stats, and a
// drawing context over the null renderer with the project's fonts.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/definitions.hpp"
#include "gfx/fonts.hpp"
#include "gfx/redraw.hpp"
#include "gfx/sprites.hpp"
#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "render/null_renderer_fixture.hpp"
#include "world/test_world.hpp"
#include "world/world.hpp"
#include "gfx/test_fonts.hpp"

namespace qlm::app::testing {

inline data::Definitions objects_from(const std::string& xml) { return world::testing::make_defs("", xml); }

// An item definition of `type` with the given children.
inline std::string item_xml(int type, const std::string& children, const std::string& attributes = "") {
  return "<Object type=\"" + std::to_string(type) + "\" id=\"Item " + std::to_string(type) + "\"" + attributes +
         "><Class>Equipment</Class><Item/>" + children + "</Object>";
}

inline world::WorldObject object_at(uint32_t id, uint16_t type, double x, double y,
                                    world::StatTable stats = {}) {
  world::WorldObject o;
  o.id = id, o.type = type, o.x = x, o.y = y;
  o.stats = std::move(stats);
  return o;
}

// A drawing context over the null device with the real fonts and no sheets.
struct NullUi {
  render::testing::NullRenderer renderer;
  Sprites sprites{};
  data::Definitions definitions;
  RedrawCache redraw{};
  FontPair fonts = load_fonts(read_font("DejaVuSans.ttf"), read_font("DejaVuSans-Bold.ttf")).value();
  GlyphCache glyphs{};

  UiCtx ui() { return UiCtx{*renderer, sprites, definitions, redraw, fonts, glyphs}; }
};

}  // namespace qlm::app::testing
