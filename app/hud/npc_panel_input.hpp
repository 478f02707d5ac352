#pragma once
// What typing and clicking do to the open NPC panel: edits of its text, closing it, and the
// actions it asks the game (or, for the guild board, the account service) to carry out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hud/npc_panel.hpp"
#include "keys/clipboard.hpp"
#include "keys/key_index.hpp"

namespace qlm::app {

namespace npc_action {
struct Reskin {
  int32_t skin = 0;
};
struct ChooseName {
  std::string name;
};
struct CreateGuild {
  std::string name;
};
struct Renounce {};
struct SaveBoard {
  std::string board;
};
struct ChangeRank {
  std::string name;
  int32_t rank = 0;
};
struct Remove {
  std::string name;
};
struct Storage {
  uint8_t row = 0;
  uint8_t mode = 0;  // 0 store, 1 take, 2 drink, 3 max, 4 upgrade
};
}  // namespace npc_action

using NpcAction = std::variant<npc_action::Reskin, npc_action::ChooseName, npc_action::CreateGuild,
                               npc_action::Renounce, npc_action::SaveBoard, npc_action::ChangeRank,
                               npc_action::Remove, npc_action::Storage>;

inline constexpr size_t kMaxNameChars = 10;
inline constexpr size_t kMaxGuildNameChars = 20;
inline constexpr size_t kMaxBoardChars = 1024;  // what an edit holds
// What the panel keeps of the service's board: far more than an edit, but bounded.
inline constexpr size_t kMaxShownBoardChars = 16 * 1024;
// What the panel shows instead of saving a board whose end it never loaded.
inline constexpr std::string_view kBoardTooLongText =
    "The board was not saved: it is longer than the panel can hold.";

// The action as its log line shows it: the variant's name, then its values in parentheses
// ("ChangeRank(\"Ann\", 20)", "Renounce").
std::string npc_action_text(const NpcAction& action);

// A name or guild-name entry's submission: nothing for a blank text or while one is waiting;
// otherwise marks the entry as waiting and asks for the trimmed text.
std::optional<NpcAction> submit_npc_text(NpcField field, std::string_view text, bool& submitted,
                                         std::optional<std::string>& message);

// `value` clamped to 0..=max (max is never negative).
int32_t clamp_index(int32_t value, int32_t max);

// One typed key (its code and the text it produced, if any); an action it asks for is appended.
void apply_npc_key(NpcPanel& panel, KeyIndex key, const std::optional<std::string>& text, bool ctrl,
                   bool shift, Clipboard& clipboard, std::vector<NpcAction>& actions);

// One press at (x, y): outside the panel it closes it; inside, the first region of the last draw
// under the point acts. `my_rank` is the player's guild rank.
void apply_npc_press(NpcPanel& panel, double x, double y, int32_t my_rank, std::vector<NpcAction>& actions);
// What a press at (x, y) would act on, for the double-click rule; none inside on no region.
std::optional<PressTarget> npc_press_target(const NpcPanel& panel, double x, double y);

}  // namespace qlm::app
