// The view radius report: the clamp, at most one report a second, only on a change, and again
// after a change of world.

#include "frame/shooting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/numbers.hpp"
#include "frame/frame_fixture.hpp"

namespace qlm::app {
namespace {

TEST(ViewRadius, WholeUnitsRoundedUpWithinFifteenAndForty) {
  // The extremes go through the saturating conversion before the clamp, so 1e300 ends at 40 and
  // -1e300 at 15 instead of overflowing an int32_t.
  const std::pair<double, int32_t> cases[] = {
      {9, 15},      {15.0, 15},
      {15.01, 16},  {16, 16},
      {39.5, 40},   {41, 40},
      {1e300, 40},  {std::numeric_limits<double>::quiet_NaN(), 15},
      {-1e300, 15}, {std::numeric_limits<double>::infinity(), 40},
  };
  for (const auto& [radius, reported] : cases) EXPECT_EQ(reported_view_radius(radius), reported) << radius;
}

struct ViewRadiusReport : testing::FrameFixture {
  // Walks all of the network's connections, so that reports made before a reconnect stay in the
  // list.
  std::vector<int32_t> reports() {
    std::vector<int32_t> radii;
    for (const auto& connection : network.connections) {
      for (const auto& packet : connection->sent_of<proto::client::ViewRadius>())
        radii.push_back(packet.radius);
    }
    return radii;
  }
};

TEST_F(ViewRadiusReport, AtMostOnceASecondAndAgainAfterAChangeOfWorld) {
  enter_game();
  Game& game = *app.session;
  report_view_radius(game, 10, 0);
  EXPECT_TRUE(reports().empty()) << "15 is what the server assumes";
  report_view_radius(game, 19.5, 100);
  report_view_radius(game, 22, 600);
  // 600 and 1099 are 500 and 999 ms after the report made at 100, so both changes are held back.
  // At 1100 the second is full and 24.2 goes out as 25.
  report_view_radius(game, 24.2, 1099);
  EXPECT_EQ(reports(), std::vector<int32_t>({20}));
  report_view_radius(game, 24.2, 1100);
  report_view_radius(game, 24.2, 5000);
  EXPECT_EQ(reports(), std::vector<int32_t>({20, 25}));

  proto::server::Reconnect other;
  other.name = "Realm";
  game.reconnect(other);
  // These calls are 600 ms apart and carry the same radius, so just one of them may report.
  report_view_radius(game, 24.2, 5500);
  report_view_radius(game, 24.2, 6100);
  EXPECT_EQ(reports(), std::vector<int32_t>({20, 25, 25})) << "the same radius again in the new world";
  EXPECT_EQ(game.sent_counts.count("ViewRadius"), 0u) << "not counted by name";
}

TEST_F(ViewRadiusReport, TheSecondIsMeasuredAcrossTheWrapOfTheClock) {
  enter_game();
  Game& game = *app.session;
  game.view_radius = 30;
  game.view_radius_time = 2147483000;  // reported just before the clock wraps
  // 2147483000 + 999 passes the int32_t maximum of 2147483647 and wraps to a negative time, yet
  // the wrapped difference is still 999.
  report_view_radius(game, 31, base::wrap_add(2147483000, 999));
  EXPECT_TRUE(reports().empty());
  report_view_radius(game, 31, base::wrap_add(2147483000, 1000));
  EXPECT_EQ(reports(), std::vector<int32_t>({31}));
}

}  // namespace
}  // namespace qlm::app
