// Draws the NPC panels with the real renderer, the project's own sheets and fonts, and saves each
// in the build folder for a person to look at (npc_storage.png, npc_members.png, npc_board.png,
// npc_skins.png, npc_name.png), checking a few pixels.
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <functional>

#include "gfx/graphics.hpp"
#include "hud/npc_panel_draw.hpp"
#include "hud/stat_types.hpp"
#include "render/gl_test_window.hpp"
#include "shell/screenshot.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

constexpr uint32_t kWidth = 960, kHeight = 600;
constexpr uint32_t kClear = 0x2A4A2A;

// Cuts the coordinates down to a whole pixel of four bytes and drops the fourth. A position past
// the end of the image throws through at() instead of reading stray memory.
uint32_t rgb_at(const render::RgbaImage& image, float x, float y) {
  const uint8_t* p = &image.pixels.at((size_t(y) * image.width + size_t(x)) * 4);
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}
// Each channel may differ by up to 12, which leaves room for blending and rounding; one channel
// further off is enough to fail.
bool near(uint32_t a, uint32_t b) {
  for (int shift : {16, 8, 0})
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 12) return false;
  return true;
}

TEST(NpcPanelView, EachKindIsDrawnCentredWithItsRows) {
  render::testing::GlTestWindow window(kWidth, kHeight);
  auto renderer = window.make_renderer();
  ASSERT_TRUE(renderer);
  const assets::AssetSource source(QLM_SOURCE_DIR "/assets/manifest.json", QLM_SOURCE_DIR "/assets");
  StartupResult started = start_graphics(std::move(*renderer), [&] { return source; });
  ASSERT_TRUE(started) << started.error().text;
  Graphics& g = **started;

  world::WorldObject player;
  player.type = 0x0300;
  player.stats[stat::kName] = std::string("Tester");
  // Rank 30 is above the 10 given to the other members below, so their rows show management
  // buttons.
  player.stats[stat::kGuildRank] = int32_t{30};
  player.stats[stat::kSkin] = int32_t{0x1401};
  NpcPanel panel;
  // Draws one frame and saves it. The capture is requested before render and taken after it, and a
  // failed capture gives an empty image.
  const auto shoot = [&](const char* name, float s) {
    g.renderer.begin_frame();
    g.renderer.end_world(render::PostFilter::None, 0);
    UiCtx ui = g.ui();
    draw_npc_panel(panel, ui, kWidth, kHeight, s, &player, -1, -1, 0);
    EXPECT_TRUE(g.renderer.request_capture());
    EXPECT_EQ(g.renderer.render(kClear), render::gpu::SurfaceStatus::Success);
    auto image = g.renderer.take_capture();
    EXPECT_TRUE(image);
    if (!image) return render::RgbaImage{};
    EXPECT_TRUE(save_screenshot(std::string(QLM_BINARY_DIR "/") + name, *image));
    return std::move(*image);
  };

  // Three counts for eight rows, so the other five fall back to 0.
  panel.kind = npc_panel::Storage{.data = PotionStorageReply{{50, 25, 0}, 50}};
  const render::RgbaImage storage = shoot("npc_storage.png", 1);
  const UiRect r = *panel.rect;
  EXPECT_FLOAT_EQ(r.x, 240);
  EXPECT_FLOAT_EQ(r.y, 64);
  EXPECT_TRUE(near(rgb_at(storage, 10, 10), kClear)) << "outside the panel";
  // Life's bar is full, Mana's half, Attack's empty (the track only).
  EXPECT_TRUE(near(rgb_at(storage, r.x + 160, r.y + 78 + 25), 0x5EDDDD));
  // Bars run from 62 to 172 across and from 21 to 29 down in their row, so 25 is mid-height. Half
  // full ends at 62 + 55 = 117: 100 lies in the fill and 160 in the bare track.
  EXPECT_TRUE(near(rgb_at(storage, r.x + 100, r.y + 78 + 38 + 25), 0xFFEA55));
  EXPECT_FALSE(near(rgb_at(storage, r.x + 160, r.y + 78 + 38 + 25), 0xFFEA55));
  EXPECT_FALSE(near(rgb_at(storage, r.x + 100, r.y + 78 + 76 + 25), 0xE87EE8));

  GuildMembersReply members{"Lanternwardens", {}};
  // Eleven names are one more than a page holds, which brings in the page line and the taller
  // panel.
  for (const char* name : {"Tester", "Ann", "Bartholomew", "Cy", "Dora", "Ezekiel", "Fen", "Gil", "Hob", "Ida", "Jo"}) {
    members.members.push_back({name, 0, name[0] == 'T' ? 30 : 10, int32_t(std::string(name).size() * 100)});
  }
  panel.kind = npc_panel::Members{.list = members};
  const render::RgbaImage list = shoot("npc_members.png", 1);
  EXPECT_FLOAT_EQ(panel.rect->h, 468);

  // The draft differs from the stored text and has an empty paragraph, so the picture shows the
  // edit with its wrapping and caret.
  panel.kind = npc_panel::Board{.text = "Meet at the fountain.",
                                .edit = "Meet at the fountain at dusk.\n\nBring lanterns and a spare bowstring; the "
                                        "road past the old mill floods after rain, so take the ridge path."};
  shoot("npc_board.png", 1);

  panel.kind = npc_panel::Skins{{0, 0x1401}, 0x0300};
  const render::RgbaImage skins = shoot("npc_skins.png", 1);
  // The worn skin's cell has the accent rim.
  const NpcHitRegion& classic = panel.hits.at(1);
  // Region 0 is the close button, so region 1 is the first skin that is not worn.
  ASSERT_EQ(classic.hit.kind, NpcHitKind::PickSkin);
  // The worn cell has no region, so its place is worked out from its neighbour: cells are 6 apart,
  // and one and a half widths plus 6 reaches the middle of the next one. Half a pixel down lies
  // within its one-pixel rim.
  EXPECT_TRUE(near(rgb_at(skins, classic.rect.x + classic.rect.w * 1.5f + 6, classic.rect.y + 0.5f), 0xFF7A3D));

  panel.kind = npc_panel::TextEntry{.text = "Owls", .message = "That name is taken.", .field = NpcField::GuildName};
  shoot("npc_name.png", 1.5f);
  // The window has room for the full scale here, 540 wide, so the bound only checks that the panel
  // does not grow past it.
  EXPECT_LT(panel.rect->w, 360 * 1.5f + 1);
}

}  // namespace
}  // namespace qlm::app
