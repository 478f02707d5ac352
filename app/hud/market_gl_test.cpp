// Draws the open market window with the real renderer, the project's sheets and fonts, in a small
// and a large window: the Buy tab with a picked item and its offers, the Sell tab with picks,
// own offers and a message. Saves market_*.png in the build folder for a person to look at, and
// checks a few pixels.
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include "gfx/graphics.hpp"
#include "gfx/screenshot.hpp"
#include "hud/market_draw.hpp"
#include "hud/stat_types.hpp"
#include "render/gl_test_window.hpp"
#include "view/frame_layout.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

constexpr uint32_t kClear = 0x2A4A2A;
constexpr int64_t kNow = 1'800'000'000;
constexpr uint16_t kKnight = 0x0300, kSunforgedBlade = 0x1105, kIronSword = 0x1000, kBand = 0x1061;

struct Rgb {
  int r, g, b;
};
Rgb pixel(const render::RgbaImage& image, float x, float y) {
  const uint8_t* p = &image.pixels.at((size_t(y) * image.width + size_t(x)) * 4);
  return {p[0], p[1], p[2]};
}
bool near(Rgb c, uint32_t colour) {
  return std::abs(c.r - int(colour >> 16 & 0xFF)) < 12 && std::abs(c.g - int(colour >> 8 & 0xFF)) < 12 &&
         std::abs(c.b - int(colour & 0xFF)) < 12;
}

MarketOffer offer(int32_t id, uint16_t type, std::string seller, int32_t price, double hours) {
  MarketOffer o;
  o.offer_id = id;
  o.item_type = type;
  o.text = std::move(seller);
  o.price = price;
  o.added = id;
  o.end_time = static_cast<int32_t>(kNow + int64_t(hours * 3600));
  return o;
}

// The window's drawable follows a new size only once the display has told SDL of it.
void resize_window(uint32_t width, uint32_t height) {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  SDL_SetWindowSize(window, int(width), int(height));
  for (int k = 0; k < 200; ++k) {
    SDL_PumpEvents();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (w == int(width) && h == int(height)) return;
    SDL_Delay(10);
  }
  ADD_FAILURE() << "the window did not take the size " << width << "x" << height;
}

// Both tabs at one window size; the window is resized to it first.
void check_window_size(Graphics& g, uint32_t width, uint32_t height, const std::string& name) {
  resize_window(width, height);
  g.renderer.resize(width, height);

  world::WorldObject player;
  player.type = kKnight;
  player.stats[stat::kFame] = int32_t{1250};
  player.stats[stat::kInventory] = int32_t{kSunforgedBlade};  // slot 4
  player.stats[stat::kInventory + 1] = int32_t{kIronSword};   // slot 5: tier too low to sell
  player.stats[stat::kInventory + 3] = int32_t{kBand};        // slot 7
  player.stats[stat::kHasBackpack] = int32_t{1};

  MarketWindow market;
  market.reset_and_open(g.definitions);
  ASSERT_FALSE(market.results.empty());
  market.selected_item = market.results[1];
  market.offers = {offer(1, market.results[1], "Mirela", 95, 6.25),
                   offer(2, market.results[1], "Oskar of the Long Road", 120, 19.5),
                   offer(3, market.results[1], "Wenna", 2400000, -1)};

  const float ui = std::clamp(std::min(float(height) / 700, float(width) * 0.28f / 200), 0.45f, 4.0f);
  const FrameLayout layout{float(width), float(height), ui, std::round(float(width) - 200 * ui)};
  const auto shoot = [&](const std::string& file, double pointer_x, double pointer_y) {
    const render::testing::DriverAllocations driver;
    g.renderer.begin_frame();
    g.renderer.end_world(render::PostFilter::None, 0);
    UiCtx ui = g.ui();
    draw_market_window(ui, market,
                       MarketDrawInput{.layout = layout,
                                       .player = &player,
                                       .pointer_x = pointer_x,
                                       .pointer_y = pointer_y,
                                       .now_ms = 200,
                                       .now_unix_s = kNow});
    EXPECT_TRUE(g.renderer.request_capture());
    EXPECT_EQ(g.renderer.render(kClear), render::gpu::SurfaceStatus::Success);
    auto image = g.renderer.take_capture();
    EXPECT_TRUE(image);
    if (image) {
      EXPECT_TRUE(save_screenshot(QLM_BINARY_DIR "/" + file, *image));
    }
    return image ? std::move(*image) : render::RgbaImage{};
  };

  // Hover the second grid cell so that the status line names it.
  const float a = market_window_scale(layout);
  const float wx = std::round((layout.panel_x - 780 * a) / 2), wy = std::round((layout.height - 540 * a) / 2);
  const render::RgbaImage buy =
      shoot("market_buy_" + name + ".png", wx + (22 + 64 + 28) * a, wy + (106 + 28) * a);
  ASSERT_EQ(buy.width, width);
  EXPECT_EQ(market.hovered_item, market.results[1]);
  EXPECT_TRUE(near(pixel(buy, wx + 206 * a, wy + 32 * a), 0xFF7A3D));  // the current tab, left of its label
  EXPECT_TRUE(near(pixel(buy, layout.panel_x / 2, wy / 3), kClear));   // the world around it is untouched
  EXPECT_TRUE(near(pixel(buy, layout.panel_x + 4, layout.height / 2), kClear));

  market.tab = MarketTab::Selling;
  market.price_focused = true;
  market.price_text.text = "450";
  market.sell_slots = {4, 7, 9};
  market.my_offers = {offer(11, kSunforgedBlade, "me", 900, 23.9), offer(12, kBand, "me", 40, 0.4)};
  market.message =
      "Not enough room on the market for that many offers right now, try again in a little while, once the "
      "broker has sold a few.";
  market.message_is_error = true;
  const render::RgbaImage sell = shoot("market_sell_" + name + ".png", 0, 0);
  EXPECT_TRUE(near(pixel(sell, wx + 310 * a, wy + 32 * a), 0xFF7A3D));  // the Sell tab is current
}

// A window of its own, made at the large size and shrunk for the small one: a window's drawable
// does not grow past the size it was made at.
TEST(MarketView, DrawsBothTabsInASmallAndALargeWindow) {
  render::testing::GlTestWindow window(1920, 1080);
  auto renderer = window.make_renderer();
  ASSERT_TRUE(renderer);
  const assets::AssetSource source(QLM_SOURCE_DIR "/assets/manifest.json", QLM_SOURCE_DIR "/assets");
  StartupResult started = start_graphics(std::move(*renderer), [&] { return source; });
  ASSERT_TRUE(started) << started.error().text;
  check_window_size(**started, 1920, 1080, "large");
  check_window_size(**started, 800, 600, "small");
}

}  // namespace
}  // namespace qlm::app
