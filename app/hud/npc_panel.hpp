#pragma once
// The NPC panels: at most one open at a time, modal over the game view, each showing one service
// (skins, a name or guild name, leaving a guild, the guild board, the members, the potion
// storage). This holds the panel's state with every variant, how it opens and closes, and what the
// side panel shows for the NPC next to the player.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gfx/ui.hpp"
#include "hud/npc_kind.hpp"
#include "hud/text_wrap.hpp"
#include "keys/text_edit.hpp"
#include "net/fame_replies.hpp"

namespace qlm::data {
struct Definitions;
}
namespace qlm::net {
struct CharListReply;
}
namespace qlm::world {
class World;
struct WorldObject;
}  // namespace qlm::world

namespace qlm::app {

struct MarketWindow;

enum class NpcField : uint8_t { Name = 0, GuildName = 1 };

struct PotionStorageReply {
  std::vector<int32_t> counts;  // at most 8, one per storage row
  int32_t capacity = 50;
  bool operator==(const PotionStorageReply&) const = default;
};

namespace npc_panel {
struct Closed {};
struct Skins {
  std::vector<uint16_t> skins{};  // 0 is the class's own look
  uint16_t class_type = 0;
};
struct TextEntry {
  TextEdit text{};                       // its limit and characters follow `field`
  std::optional<std::string> message{};  // the error under the field
  NpcField field = NpcField::Name;
  bool submitted = false;  // sent, and the game server has not answered yet
};
struct LeaveGuild {};
struct Board {
  std::optional<std::string> text{};  // none while loading
  std::optional<std::string> edit{};  // the text being edited
  std::optional<std::string> message{};
  WrappedLines shown_lines{};  // the shown text as last drawn
  bool tail_cut = false;       // the service's board was longer than the panel keeps
};
struct Members {
  std::optional<net::GuildMemberList> list{};  // none while loading
  std::optional<std::string> message{};
  uint32_t page = 0;  // pages of 10 members, from 0
};
struct Storage {
  std::optional<PotionStorageReply> data{};  // none while loading
  std::optional<std::string> message{};
};
}  // namespace npc_panel

using NpcPanelKind = std::variant<npc_panel::Closed, npc_panel::Skins, npc_panel::TextEntry, npc_panel::LeaveGuild,
                                  npc_panel::Board, npc_panel::Members, npc_panel::Storage>;

enum class NpcHitKind : uint8_t {
  Close = 0,
  PickSkin,
  Submit,
  EditBoard,
  TurnPage,
  Promote,
  Demote,
  RemoveMember,
  StorageButton,
};
// A click target of a panel; each kind uses at most two of the arguments.
struct NpcHit {
  NpcHitKind kind = NpcHitKind::Close;
  uint8_t byte = 0;     // a storage row
  uint16_t skin = 0;    // a skin type
  int32_t step = 0;     // a page step, or a storage mode
  uint64_t member = 0;  // a member's index in the whole list
  std::string name{};   // the member's name as drawn: the list may reload before the click is read
  bool operator==(const NpcHit&) const = default;
};
struct NpcHitRegion {
  NpcHit hit;
  UiRect rect;
};

struct NpcPanel {
  std::vector<NpcHitRegion> hits;  // registered by the last draw
  NpcPanelKind kind;
  std::optional<int32_t> load_at;  // frame-clock ms at or after which the panel's data is requested
  std::optional<UiRect> rect;      // where it was last drawn

  bool is_open() const { return !std::holds_alternative<npc_panel::Closed>(kind); }
};

// What the side panel shows for the NPC next to the player.
struct NpcHeader {
  std::string title;
  std::optional<std::string> button;  // none: no button and no click region
  uint8_t style = 0;  // 0 accent, 2 red warning
  bool operator==(const NpcHeader&) const = default;
};

// Opens the panel of `kind` (never None) for the world's player; `world` is the game's world when
// it has one. True only for CharacterChanger with the player present: the caller then leaves the
// game for the character selection. MarketNPC opens the market window afresh instead.
bool open_npc_panel(NpcKind kind, const world::World* world, NpcPanel& panel, MarketWindow& market,
                    const net::CharListReply* char_list, const data::Definitions& definitions);
// Drops the panel's kind with its data, its regions, its due load and its rectangle.
void close_npc_panel(NpcPanel& panel);

NpcHeader npc_panel_header(NpcKind kind, const world::WorldObject& player, int32_t rank_needed);

// "Initiate", "Member", "Officer", "Leader", "Founder" for the ranks 0, 10, 20, 30, 40 and up.
std::string_view guild_rank_title(int32_t rank);

}  // namespace qlm::app
