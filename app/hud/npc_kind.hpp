#pragma once
// The service an NPC offers, told by the exact "Class" text of its definition.

#include <cstdint>
#include <string_view>

namespace qlm::app {

enum class NpcKind : uint8_t {
  CharacterChanger = 0,
  ReskinVendor = 1,
  NameChanger = 2,
  GuildRegister = 3,
  GuildBoard = 4,
  GuildChronicle = 5,
  PotionStorage = 6,
  MarketNPC = 7,
  None = 8,
};

// Case-sensitive, whole text; any other text is None.
NpcKind npc_kind(std::string_view class_text);
// The kind named by the --npc hook's text.
NpcKind queued_npc_kind(std::string_view hook_text);

}  // namespace qlm::app
