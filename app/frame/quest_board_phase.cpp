// The quest board over the world view: the collected colours, the quest target's bar and
// leaderboard, and the arrow toward it when it is off screen.

#include "frame/phases.hpp"
#include "hud/quest_board.hpp"

namespace qlm::app {

void draw_quest_board(App& app, FrameValues& frame, UiCtx& ui) {
  const Game& game = *app.session;
  std::optional<QuestDamageReport> report;
  if (game.quest_damage) {
    report.emplace();
    report->target = game.quest_damage_info.first;
    report->own = game.quest_damage_info.second;
    for (const QuestDamageRow& row : *game.quest_damage) report->rows.push_back({row.name, row.value});
  }
  const QuestBoardInput in{.layout = frame.layout,
                           .world = *game.world,
                           .camera = *frame.camera,
                           .quest_target = game.quest_target,
                           .colours = game.colours,
                           .tally = game.quest_chest_damage,
                           .report = report ? &*report : nullptr};
  draw_quest_damage_board(ui, in);
}

}  // namespace qlm::app
