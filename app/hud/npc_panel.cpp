/*
 * Turns an NPC's class text into a service kind and prepares what that service shows. A kind found
 * by npc_kind goes to open_npc_panel, which either fills the shared NpcPanel with a fresh state,
 * opens the market window, or returns true to leave the step to its caller. npc_panel_header
 * builds the title and button text from the player's current stats, separately from the panel's
 * state, and close_npc_panel puts that state back to closed.
 */
#include "hud/npc_panel.hpp"

#include <fmt/format.h>

#include <array>

#include "data/definitions.hpp"
#include "hud/market.hpp"
#include "hud/stat_types.hpp"
#include "net/account_replies.hpp"
#include "session/class_skins.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

constexpr int kNewNamePrice = 100;     // gold; the server charges it
constexpr int kNewGuildPrice = 1000;  // fame; the server charges it
constexpr uint8_t kWarningStyle = 2;

// A text's position is its NpcKind value, so the order must match the enum: "GuildBoard" at index
// 4 becomes NpcKind::GuildBoard. A missing entry would leave an empty view at the end, which an
// empty class text would match.
constexpr std::array<std::string_view, 8> kClassTexts{"CharacterChanger", "ReskinVendor",   "NameChanger",
                                                      "GuildRegister",    "GuildBoard",     "GuildChronicle",
                                                      "PotionStorage",    "MarketNPC"};

// An empty guild name counts as no guild. The result is a view that owns no text, so use it only
// while the player's stat lives.
std::optional<std::string_view> guild_of(const world::WorldObject& player) {
  const auto guild = player.stat_str(stat::kGuildName);
  if (guild && !guild->empty()) return guild;
  return std::nullopt;
}

std::vector<uint16_t> offered_skins(uint16_t class_type, const net::CharListReply* char_list,
                                    const data::Definitions& definitions) {
  // Entry 0 heads the list whatever is owned, so the result is never empty, even without a
  // character list.
  std::vector<uint16_t> skins{0};
  if (!char_list) return skins;
  for (const SkinEntry& skin : class_skins(definitions, class_type, *char_list)) {
    if (skin.owned) skins.push_back(skin.definition->type);
  }
  return skins;
}

}  // namespace

NpcKind npc_kind(std::string_view class_text) {
  for (size_t k = 0; k < kClassTexts.size(); ++k) {
    if (kClassTexts[k] == class_text) return static_cast<NpcKind>(k);
  }
  return NpcKind::None;
}

NpcKind queued_npc_kind(std::string_view hook_text) { return npc_kind(hook_text); }

// Each test relies on the ones before it: 25 fails the first two and passes the third, giving
// Officer. Negative ranks fall to Initiate, and 40 and above to Founder.
std::string_view guild_rank_title(int32_t rank) {
  if (rank < 10) return "Initiate";
  if (rank < 20) return "Member";
  if (rank < 30) return "Officer";
  if (rank < 40) return "Leader";
  return "Founder";
}

// Returns true for CharacterChanger alone, and false does not mean failure: it also follows a
// panel or market that opened. Without a player nothing is opened, the market included.
bool open_npc_panel(NpcKind kind, const world::World* world, NpcPanel& panel, MarketWindow& market,
                    const net::CharListReply* char_list, const data::Definitions& definitions) {
  const world::WorldObject* player = world ? world->player() : nullptr;
  if (!player) return false;
  // These kinds have no panel state, so they return before the reset below and leave the panel as
  // it was.
  switch (kind) {
    case NpcKind::CharacterChanger: return true;
    case NpcKind::MarketNPC: market.reset_and_open(definitions); return false;
    case NpcKind::None: return false;
    default: break;
  }
  // Only some kinds set load_at again, so a value left from the previous panel would otherwise
  // carry over into a text entry or skin list.
  panel.hits.clear();
  panel.rect.reset();
  panel.load_at.reset();
  switch (kind) {
    case NpcKind::ReskinVendor:
      panel.kind = npc_panel::Skins{offered_skins(player->type, char_list, definitions), player->type};
      break;
    case NpcKind::NameChanger:
      panel.kind = npc_panel::TextEntry{.field = NpcField::Name};
      break;
    case NpcKind::GuildRegister:
      if (guild_of(*player)) {
        panel.kind = npc_panel::LeaveGuild{};
      } else {
        panel.kind = npc_panel::TextEntry{.field = NpcField::GuildName};
      }
      break;
    case NpcKind::GuildBoard:
      panel.kind = npc_panel::Board{};
      panel.load_at = 0;
      break;
    case NpcKind::GuildChronicle:
      panel.kind = npc_panel::Members{};
      panel.load_at = 0;
      break;
    // The first switch has already returned for the three kinds without a panel, so only
    // PotionStorage arrives here. A kind added to the enum without its own case would open the
    // storage too.
    default:  // PotionStorage
      panel.kind = npc_panel::Storage{};
      panel.load_at = 0;
      break;
  }
  return false;
}

void close_npc_panel(NpcPanel& panel) {
  panel.kind = npc_panel::Closed{};
  panel.hits.clear();
  panel.load_at.reset();
  panel.rect.reset();
}

NpcHeader npc_panel_header(NpcKind kind, const world::WorldObject& player, int32_t rank_needed) {
  switch (kind) {
    case NpcKind::ReskinVendor: return {"Change your skin", "Choose"};
    case NpcKind::NameChanger: {
      // Rank is tested before the name, so a player below it gets no button even with a name
      // already chosen. A missing star count is 0: with 5 needed, the title is "Rank 5 needed".
      if (player.stat_int(stat::kStars).value_or(0) < rank_needed) {
        return {fmt::format("Rank {} needed", rank_needed), std::nullopt};
      }
      if (player.stat_int(stat::kNameChosen).value_or(0) != 0) {
        return {fmt::format("Your name is {}", player.stat_str(stat::kName).value_or("")),
                fmt::format("Change  ·  {} gold", kNewNamePrice)};
      }
      return {"Choose your account name", "Choose"};
    }
    case NpcKind::GuildRegister:
      if (const auto guild = guild_of(player)) {
        return {fmt::format("{} of {}", guild_rank_title(player.stat_int(stat::kGuildRank).value_or(0)), *guild),
                "Renounce", kWarningStyle};
      }
      return {"Create a guild", fmt::format("Create  ·  {} fame", kNewGuildPrice)};
    case NpcKind::GuildBoard: return {"The guild's notices", "View"};
    case NpcKind::GuildChronicle: return {"The guild's members", "View"};
    case NpcKind::PotionStorage: return {"Store stat potions", "Open"};
    case NpcKind::MarketNPC: return {"Buy and sell items", "Manage"};
    // Covers CharacterChanger and also None, so a header comes back for every kind.
    default: return {"Change characters", "Change"};
  }
}

}  // namespace qlm::app
