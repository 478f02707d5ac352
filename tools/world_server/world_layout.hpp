#pragma once
// Where everything stands in the local world: the two maps, the object ids, the object types of
// the sample assets (assets/xml) and the positions. One table, read by the map builder, the
// object behaviour, the packet handlers and the tests.

#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace qlm::tools::layout {

// The maps, told apart by the game id of the greeting; any id but the field's is the town.
enum class MapKind : uint8_t { Town, Field };
inline constexpr int32_t kTownGameId = -2;
inline constexpr int32_t kFieldGameId = 7;
inline constexpr int kTownSide = 24;
inline constexpr int kFieldSide = 32;

// Object types of the sample assets.
namespace type {
inline constexpr int32_t kKnight = 0x0300;
inline constexpr int32_t kWizard = 0x030E;  // the player: its class wears the wand, the robe and the ring
inline constexpr int32_t kRanger = 0x0310;
inline constexpr int32_t kLightbearer = 0x0320;
inline constexpr int32_t kStoneWall = 0x0100;
inline constexpr int32_t kOakTree = 0x0110;
inline constexpr int32_t kBones = 0x0112;
inline constexpr int32_t kTorch = 0x0113;
inline constexpr int32_t kLootBag = 0x0500;
inline constexpr int32_t kGreenSlime = 0x0600;
inline constexpr int32_t kGoblinWarlord = 0x0610;
inline constexpr int32_t kHollowGate = 0x0700;
inline constexpr int32_t kNexusPortal = 0x0701;
inline constexpr int32_t kMerchant = 0x0710;
inline constexpr int32_t kGatekeeper = 0x0720;   // CharacterChanger
inline constexpr int32_t kTailor = 0x0721;       // ReskinVendor
inline constexpr int32_t kRegistrar = 0x0722;    // NameChanger
inline constexpr int32_t kGuildWarden = 0x0723;  // GuildRegister
inline constexpr int32_t kNoticeBoard = 0x0724;  // GuildBoard
inline constexpr int32_t kChronicler = 0x0725;   // GuildChronicle
inline constexpr int32_t kApothecary = 0x0726;   // PotionStorage
inline constexpr int32_t kBroker = 0x0727;       // MarketNPC
}  // namespace type

// Ground types.
inline constexpr uint16_t kGrass = 0x00;
inline constexpr uint16_t kDarkGrass = 0x01;
inline constexpr uint16_t kStoneFloor = 0x09;
inline constexpr uint16_t kLava = 0x07;

// Item types.
namespace item {
inline constexpr int32_t kHealthPotion = 0xA22;
inline constexpr int32_t kMagicPotion = 0xA23;
inline constexpr int32_t kIronSword = 0x1000;
inline constexpr int32_t kOakWand = 0x1010;  // the player's weapon
inline constexpr int32_t kEmberWand = 0x1011;
inline constexpr int32_t kSpellOfSparks = 0x1030;
inline constexpr int32_t kQuiverOfThorns = 0x1031;
inline constexpr int32_t kTomeOfDawn = 0x1032;
inline constexpr int32_t kApprenticeRobe = 0x1040;
inline constexpr int32_t kChainMail = 0x1041;
inline constexpr int32_t kLeatherTunic = 0x1042;
inline constexpr int32_t kOakShield = 0x1050;
inline constexpr int32_t kRingOfVigor = 0x1060;
inline constexpr int32_t kBandOfTheHollow = 0x1061;
inline constexpr int32_t kElixirOfDefense = 0x1080;
inline constexpr int32_t kHealingDraught = 0x1081;
inline constexpr int32_t kTinDagger = 0x1100;
inline constexpr int32_t kOldCoin = 0x1389;
}  // namespace item

// Object ids. The player is object 1 on both maps.
inline constexpr int32_t kPlayerId = 1;

struct Spot {
  float x = 0, y = 0;
};

// The town ("Nexus"): grass, a wall along the top edge, a practice slime that never dies, the
// gate to the field, the merchant, the townsfolk of every NPC service in a row along the
// south, a loot bag and a second player.
inline constexpr Spot kTownArrival{8.5f, 8.5f};
inline constexpr int32_t kPracticeSlimeId = 2;
inline constexpr Spot kPracticeSlime{11.5f, 5.5f};
inline constexpr int32_t kTownGateId = 3;  // to the field
inline constexpr Spot kTownGate{4.5f, 12.5f};
inline constexpr int32_t kFirstTownWallId = 10;  // one per column along the top edge
inline constexpr int32_t kMerchantId = 50;
inline constexpr Spot kMerchant{13.5f, 11.5f};
inline constexpr int32_t kTownBagId = 51;
inline constexpr Spot kTownBag{11.5f, 13.5f};
inline constexpr int32_t kRowanId = 60;  // the second player, straight below the arrival
inline constexpr Spot kRowan{8.5f, 11.5f};
inline constexpr std::string_view kRowanName = "Rowan";
inline constexpr int32_t kRowanAccountId = 2;

// One object of the layout.
struct Placed {
  int32_t id;
  int32_t type;
  Spot spot;
  std::string_view name = {};  // the label over it, when it has one
};
inline constexpr Placed kTownsfolk[] = {
    {40, type::kGatekeeper, {3.5f, 18.5f}, "Gatekeeper Orlan"},
    {41, type::kTailor, {5.5f, 18.5f}, "Tailor Mirren"},
    {42, type::kRegistrar, {7.5f, 18.5f}, "Registrar Quill"},
    {43, type::kGuildWarden, {9.5f, 18.5f}, "Guild Warden"},
    {44, type::kNoticeBoard, {11.5f, 18.5f}, "Notice Board"},
    {45, type::kChronicler, {13.5f, 18.5f}, "Chronicler Bess"},
    {46, type::kApothecary, {15.5f, 18.5f}, "Apothecary Venn"},
    {47, type::kBroker, {17.5f, 18.5f}, "Broker Tamsin"},
};
inline constexpr int32_t kMarketBrokerId = 47;

// What the merchant sells, for how much, in which currency (0 gold).
inline constexpr int32_t kMerchandise = item::kElixirOfDefense;
inline constexpr int32_t kMerchandisePrice = 50;
inline constexpr int32_t kMerchandiseCurrency = 0;

// The town's loot bag: two items in its first slots, the rest empty.
inline constexpr std::array<int32_t, 8> kTownBagItems = {item::kHealthPotion, item::kTinDagger, -1, -1, -1, -1, -1, -1};

// The field ("The Hollow"): dark grass inside a stone wall, a portal home beside the arrival in
// the south-west (south of anything in the town, so a route from the town's gate on into the
// field cannot end in the town), two slimes that wander and shoot, close enough together that a
// fighter with a short reach can stand between them, a lava pool in the north, and a warlord who
// sleeps in the east until something dies in his field or someone comes close, then says so and
// slowly hunts the player.
inline constexpr Spot kFieldArrival{4.5f, 26.5f};
inline constexpr int32_t kFieldPortalId = 120;  // back to the town
inline constexpr Spot kFieldPortal{2.5f, 24.5f};
inline constexpr int32_t kFirstFieldWallId = 200;
inline constexpr int32_t kFieldWallCount = 4 * kFieldSide - 4;  // one per square of the edge
inline constexpr Placed kFieldEnemies[] = {
    // each at its home
    {100, type::kGreenSlime, {10.5f, 26.5f}},
    {101, type::kGreenSlime, {12.5f, 25.0f}},
    {110, type::kGoblinWarlord, {25.5f, 26.5f}},
};
inline constexpr int32_t kWarlordId = 110;
inline constexpr std::string_view kWarlordName = "Goblin Warlord";
// The lava pool: squares x in [left, right), y in [top, bottom).
inline constexpr int kLavaLeft = 18, kLavaRight = 22, kLavaTop = 6, kLavaBottom = 10;
// Trees, torches by the portal and bones by the lava, off the ways between arrival, slimes and warlord.
inline constexpr Placed kFieldScenery[] = {
    {400, type::kOakTree, {6.5f, 21.5f}},  {401, type::kOakTree, {12.5f, 17.5f}},
    {402, type::kOakTree, {19.5f, 20.5f}}, {403, type::kOakTree, {22.5f, 13.5f}},
    {404, type::kOakTree, {9.5f, 11.5f}},  {405, type::kOakTree, {27.5f, 20.5f}},
    {406, type::kOakTree, {15.5f, 30.5f}}, {407, type::kTorch, {1.5f, 23.5f}},
    {408, type::kTorch, {3.5f, 23.5f}},    {409, type::kBones, {17.5f, 11.5f}},
    {410, type::kBones, {23.5f, 7.5f}},
};
// Loot bags that enemies or the player leave get ids from here on: past every id of both maps.
inline constexpr int32_t kFirstDropId = 500;
static_assert(kFirstFieldWallId + kFieldWallCount <= kFieldScenery[0].id);
static_assert(kFieldScenery[std::size(kFieldScenery) - 1].id < kFirstDropId);

}  // namespace qlm::tools::layout
