#pragma once
// The side panel's layout of one game frame: every item slot with its rectangle, every clickable
// region with its action (the trade window's and the player menu's too), the nearby players, the
// minimap's placement and markers and the interaction next to the player. Built once at the start
// of the frame, so that the frame's clicks meet the layout the same frame draws.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gfx/ui.hpp"
#include "hud/minimap.hpp"
#include "session/quick_potions.hpp"
#include "view/frame_layout.hpp"
#include "world/shared_text.hpp"

namespace qlm::data {
struct Definitions;
}
namespace qlm::world {
class World;
struct WorldObject;
}  // namespace qlm::world

namespace qlm::app {

enum class PanelSlotKind : uint8_t { Equipment = 0, Inventory = 1, Container = 2, QuickPotion = 3 };

struct PanelSlot {
  PanelSlotKind kind = PanelSlotKind::Equipment;
  uint8_t page_index = 0;  // Inventory: 1..8 on the visible page
  int32_t value = 0;       // Equipment: the class's slot type; QuickPotion: the potion count
  uint32_t owner = 0;      // the object whose inventory holds the slot
  int32_t item = -1;       // -1 when empty; QuickPotion: the potion's item type
  UiRect rect;
  uint8_t slot = 0;  // as the server numbers it; 254 and 255 are the quick potions
  bool operator==(const PanelSlot&) const = default;
};

enum class PlayerMenuAction : uint8_t {
  Teleport = 0,
  GuildInvite = 1,
  Lock = 2,
  Unlock = 3,
  Whisper = 4,
  Trade = 5,
  Party = 6,
  Ignore = 7,
  Unignore = 8,
};

enum class PanelActionTag : uint8_t {
  GoToNexus = 0,
  SelectTab = 1,
  EnterPortal = 2,
  BuyFromMerchant = 3,
  OpenNpcPanel = 4,
  NearbyPlayer = 5,
  PlayerMenuChoice = 6,
  MinimapZoom = 7,
  AcceptInvite = 8,
  DeclineInvite = 9,
  TradeSlot = 10,
  TradeAccept = 11,
  TradeCancel = 12,
  None = 13,
};

// A tag with its arguments: a tab, an NpcKind or a PlayerMenuAction in `byte`; a zoom step in
// `step`; an object id or a trade slot index in `id`.
struct PanelAction {
  PanelActionTag tag = PanelActionTag::None;
  uint8_t byte = 0;
  int32_t step = 0;
  uint64_t id = 0;
  bool operator==(const PanelAction&) const = default;
};

struct PanelHitRegion {
  PanelAction action;
  UiRect rect;
};

struct NearbyPlayerRow {
  std::string name;
  uint32_t id = 0;
  int32_t level = 0;
  bool locked = false;
};

// The name is shared with the object's stats, so that it costs no copy and still shows after the
// player has left.
struct MinimapMarker {
  world::SharedText name;
  uint32_t id = 0;
  float x = 0, y = 0;  // window pixels of its minimap point
};

enum class PanelInteractionKind : uint8_t { Container = 0, Portal = 1, Merchant = 2, Npc = 3 };

struct PanelInteraction {
  std::string title;
  PanelInteractionKind kind = PanelInteractionKind::Container;
  uint8_t npc_kind = 0;
  int32_t first = 0;  // a merchant's merchandise type (-1: none); an NPC's rank needed
  int32_t price = 0;
  int32_t currency = 0;  // 1 fame, 2 guild fame, else gold
  int32_t rank_needed = 0;
  uint32_t object_id = 0;
};

struct MerchantItemBox {
  UiRect rect;
  int32_t item = -1;
};

struct SidePanelModel {
  std::optional<MinimapView> minimap;
  std::vector<PanelSlot> slots;
  std::vector<PanelHitRegion> regions;
  std::vector<NearbyPlayerRow> nearby;
  std::vector<MinimapMarker> markers;
  std::optional<PanelInteraction> interaction;
  std::optional<MerchantItemBox> merchant_item;
  std::optional<UiRect> trade_window;
  std::optional<UiRect> player_menu;
  bool has_backpack = false;
};

// The player menu between frames: open on a target, anchored where it was asked for.
struct PlayerMenuState {
  bool open = false;
  uint32_t target = 0;
  float x = 0, y = 0;
};

// Another player next to the player, as the nearby-player walk yields it (unsorted).
struct NearbyCandidate {
  double distance = 0;
  bool locked = false;
  const world::WorldObject* object = nullptr;
};

// What of the game, besides its world, shapes the panel.
struct PanelGameState {
  uint8_t inventory_tab = 0;  // 0 Inventory, 1 Backpack
  uint32_t minimap_zoom = 0;
  PlayerMenuState player_menu;
  std::optional<size_t> trade_offer_slots;  // my offer's slot count while a trade is open
  bool invitation = false;                  // an invitation is pending
  bool menu_target_locked = false;          // the menu target's account id is locked
  bool menu_target_ignored = false;         // ... or ignored
  std::span<const NearbyCandidate> nearby;
};

inline constexpr uint8_t kHealthPotionSlot = kQuickPotions[0].slot_id;
inline constexpr uint8_t kMagicPotionSlot = kQuickPotions[1].slot_id;

// The model of the frame; empty (no slots, regions or minimap) while the world has no player object.
SidePanelModel build_side_panel_model(const world::World& world, const data::Definitions& definitions,
                                      const FrameLayout& layout, const PanelGameState& game);

// How many nearby-player rows a frame of this layout can show: those that start above its bottom
// edge or less than four row text sizes below it (no glyph reaches further above its line). The
// model lays out only these; the others would be neither seen nor clicked.
size_t nearby_rows_shown(const FrameLayout& layout);

// The action of the first region containing the point; None on a miss.
PanelAction hit_test(std::span<const PanelHitRegion> regions, double x, double y);

// The point test of every panel region: x ≤ px < x + w and y ≤ py < y + h.
bool rect_contains(const UiRect& rect, double x, double y);

// The player menu's entries for a target, in their order.
std::vector<PlayerMenuAction> player_menu_entries(const world::WorldObject& player,
                                                  const world::WorldObject& target, bool target_locked,
                                                  bool target_ignored);

}  // namespace qlm::app
