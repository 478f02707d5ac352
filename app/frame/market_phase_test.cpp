// The market window's phases in a game on the scripted connection, drawn over the null device.
#include <gtest/gtest.h>

#include "frame/frame_fixture.hpp"
#include "frame/phases.hpp"
#include "hud/hud_fixture.hpp"
#include "hud/market_draw.hpp"
#include "render/gpu_null.hpp"

namespace qlm::app {
namespace {

// Checks two things: the page keeps five rows at scales from 0.2 to about 4, and the scale chosen
// for a layout keeps the window inside it. The sizes include a very small, a very wide and a very
// tall one, so that either width or height can be the tighter limit.
TEST(MarketLayout, FiveRowsOfResultsFitAtEveryScale) {
  for (float a = 0.2f; a <= 4.0f; a += 0.01f) EXPECT_EQ(market_page_rows(a), 5u) << a;
  for (const auto& [w, h] :
       {std::pair{100u, 100u}, {640u, 480u}, {1280u, 800u}, {3840u, 2160u}, {800u, 3000u}}) {
    const FrameLayout layout = frame_layout(w, h);
    const float a = market_window_scale(layout);
    // At scale 1 the window measures 780 by 540; scaled, it may take at most 96 percent of panel_x
    // and of the height. The extra 0.01 absorbs float rounding.
    EXPECT_LE(780 * a, 0.96f * layout.panel_x + 0.01f) << w << "x" << h;
    EXPECT_LE(540 * a, 0.96f * layout.height + 0.01f) << w << "x" << h;
    EXPECT_EQ(market_page_rows(a), 5u) << w << "x" << h;
  }
}

// Each test starts with a 1280 by 720 layout, a game entered, and the market open and drawn once.
// That draw comes last because it needs the graphics, the layout and the session, and because
// region_of searches the window's regions afterwards.
struct MarketPhases : testing::FrameFixture {
  FrameValues frame;

  void SetUp() override {
    attach_null_graphics(1280, 720);
    // A fatal assertion in a helper leaves only that helper, so SetUp has to stop by itself before
    // it uses graphics that were not attached.
    if (HasFatalFailure()) return;
    frame.layout = frame_layout(1280, 720);
    enter_game();
    app.market.reset_and_open(defs);
    draw();
  }
  void draw() {
    UiCtx ui = app.graphics->ui();
    draw_open_market_window(app, frame, ui);
  }
  const MarketHitRegion& region_of(MarketClick click) const {
    for (const MarketHitRegion& r : app.market.regions)
      if (r.click == click) return r;
    throw std::runtime_error("no such region");
  }
};

TEST_F(MarketPhases, APressOutsideClosesTheWindowAndReachesNothingElse) {
  const size_t sent = link().sent.size();
  app.left_down_on_world = true;
  // The point 5, 5 lies outside the window. The release is taken from the queue as well, although
  // only presses are acted on.
  app.clicks = {{QueuedClick::kPress, 5, 5}, {QueuedClick::kRelease, 5, 5}};
  run_market_clicks(app, frame);
  EXPECT_FALSE(app.market.open);
  EXPECT_TRUE(app.clicks.empty());  // the side panel and the world see none of them
  EXPECT_FALSE(app.left_down_on_world);
  EXPECT_EQ(link().sent.size(), sent);

  draw();
  EXPECT_FALSE(app.market.panel_rect);
  app.clicks = {{QueuedClick::kPress, 5, 5}};
  run_market_clicks(app, frame);  // closed: the clicks stay for the rest of the frame
  EXPECT_EQ(app.clicks.size(), 1u);
}

TEST_F(MarketPhases, PressesSendRequestsAndRepliesApplyWhileClosed) {
  // Copied, because region_of returns a reference into app.market.regions, which the window may
  // rebuild.
  const MarketHitRegion sell = region_of({MarketClickKind::Tab, int32_t(MarketTab::Selling)});
  // The release comes first on the tab itself: it must be skipped, so that the press alone gives
  // one request and not two.
  app.clicks = {{QueuedClick::kRelease, sell.x + 2, sell.y + 2},
                {QueuedClick::kPress, sell.x + 2, sell.y + 2}};
  run_market_clicks(app, frame);
  EXPECT_EQ(app.market.tab, MarketTab::Selling);
  EXPECT_EQ(link().sent_of<proto::client::MarketMyOffers>().size(), 1u);
  EXPECT_EQ(app.session->sent_counts["MarketMyOffers"], 1u);

  // With the window closed, run_market_clicks passes over the clicks but still empties
  // market_replies and sends what the replies ask for.
  app.market.open = false;
  MarketOffer mine;
  mine.offer_id = 3;
  app.session->market_replies.push_back(market::RemoveResult{-1, "Removed"});
  app.session->market_replies.push_back(market::MyOffersResult{{mine}});
  run_market_clicks(app, frame);
  EXPECT_TRUE(app.session->market_replies.empty());
  EXPECT_EQ(app.market.message, "Removed");
  ASSERT_EQ(app.market.my_offers.size(), 1u);
  EXPECT_EQ(link().sent_of<proto::client::MarketMyOffers>().size(), 2u);  // the remove refreshes
}

}  // namespace
}  // namespace qlm::app
