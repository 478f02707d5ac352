#pragma once
// The indicators over the world view: the collected colours, the quest target's bar with its
// name, portrait and damage leaderboard, the arrow toward a target off screen, the two stat
// counters and the star rank; and the small reads other parts share (class maxima, caret
// positions, minimap players under the pointer).

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "view/frame_layout.hpp"

namespace qlm::data {
struct Definitions;
}
namespace qlm::world {
class World;
struct WorldObject;
}  // namespace qlm::world

namespace qlm::app {

struct UiCtx;
struct ViewCamera;
struct MinimapMarker;

// The last quest damage report: its target, its rows in packet order and the player's own damage.
struct QuestDamageReport {
  struct Row {
    std::string_view name;
    int32_t damage = 0;
  };
  int32_t target = 0;
  std::vector<Row> rows;
  int32_t own = 0;
};

struct QuestBoardInput {
  const FrameLayout& layout;
  const world::World& world;
  const ViewCamera& camera;
  std::optional<int32_t> quest_target;
  std::span<const uint32_t> colours;
  const std::map<uint32_t, int32_t>& tally;  // damage the player dealt, by object id
  const QuestDamageReport* report = nullptr;
};

void draw_quest_damage_board(UiCtx& ui, const QuestBoardInput& in);

// The share of the maximum, floored, in whole percent; the damage is held to 0..maximum first.
int32_t quest_percent(int32_t damage, int32_t maximum);
// The target bar's colour for a fill fraction: green above a half, yellow above a quarter, else red.
uint32_t quest_fill_colour(float fraction);
// The target bar's lines: one per report row when the report names the target, then "You: …".
struct LeaderLine {
  std::string text;
  uint32_t colour = 0;
};
std::vector<LeaderLine> leaderboard_lines(uint32_t target, int32_t maximum, std::string_view own_name,
                                          const std::map<uint32_t, int32_t>& tally,
                                          const QuestDamageReport* report);

// Draws the counters at the top right of the world area; the height used.
float draw_stat_counters(UiCtx& ui, float s, float panel_x, const world::WorldObject& player);
void draw_star_rank(UiCtx& ui, float s, int32_t stars);

// The attribute "max" of the class's first child named `child`, as a signed 32-bit decimal.
std::optional<int32_t> class_stat_max(const data::Definitions& definitions, uint16_t class_type,
                                      std::string_view child);

// The markers within 6·s of the point on both axes, in list order.
std::vector<const MinimapMarker*> markers_near(std::span<const MinimapMarker> markers, double x, double y,
                                               float s);

}  // namespace qlm::app
