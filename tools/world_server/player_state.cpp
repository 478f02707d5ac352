/*
 * Keeps a player's character: what items do, how class, level and worn items make up the stats,
 * and how time, kills and potions change them. A character is loaded through the second
 * constructor and handed back through progress(), or death_record() when it dies. The maxima of
 * health and magic are worked out from the level and slots on each call rather than stored, so
 * moving an item needs no further update. Current health and magic are stored and have to be
 * clipped against those maxima.
 */
#include "world_server/player_state.hpp"

#include <algorithm>
#include <iterator>

#include "testpeer/character_levels.hpp"

namespace qlm::tools {

namespace item = layout::item;
namespace type = layout::type;

namespace {

// Each worn pair is a stat number, as stats() sends it, and the amount added: the robe gives 3
// defence (21) and 2 wisdom (27). An item without a row, such as the oak wand, adds nothing when
// worn and cannot be consumed.
constexpr ItemRule kItemRules[] = {
    {.item = item::kHealthPotion, .heals = 100, .consumed = true},
    {.item = item::kMagicPotion, .refills = 100, .consumed = true},
    {.item = item::kHealingDraught, .heals = 60, .consumed = true},
    {.item = item::kElixirOfDefense, .defense = 1, .consumed = true},
    {.item = item::kApprenticeRobe, .worn = {{{21, 3}, {27, 2}}}},
    {.item = item::kChainMail, .worn = {{{21, 9}}}},
    {.item = item::kLeatherTunic, .worn = {{{21, 5}, {28, 1}}}},
    {.item = item::kRingOfVigor, .worn = {{{0, 40}}}},
    {.item = item::kBandOfTheHollow, .worn = {{{20, 4}, {22, 4}, {3, 40}}}},
    {.item = item::kOakShield, .magic_cost = 50},
    {.item = item::kSpellOfSparks, .magic_cost = 60},
    {.item = item::kQuiverOfThorns, .magic_cost = 40},
    {.item = item::kTomeOfDawn, .magic_cost = 70},
};

// A class's health and magic at level 1 (classes.xml).
struct ClassBase {
  int32_t type, max_hp, max_mp;
};
constexpr ClassBase kClassBases[] = {{type::kWizard, 100, 100},
                                     {type::kKnight, 200, 100},
                                     {type::kRanger, 130, 100},
                                     {type::kLightbearer, 100, 150}};

const ClassBase& class_base(int32_t object_type) {
  for (const ClassBase& base : kClassBases)
    if (base.type == object_type) return base;
  // An unknown class gets the first row, the wizard's, so the order of the table matters.
  return kClassBases[0];
}

// Each level past the first adds a little health and magic.
constexpr int32_t kHealthPerLevel = 10, kMagicPerLevel = 5;
// Points a second, and how much vitality and wisdom add to them.
constexpr int32_t kVitality = 10, kWisdom = 15;
// The character fame of the next class quest, for the fame bar at the highest level.
int32_t fame_goal(int32_t fame) {
  // The goal must lie above the fame: 149 gives 150, but 150 already gives 400. From 2000 on, the
  // fame is its own goal and the bar is full.
  for (const int32_t goal : {20, 150, 400, 800, 2000})
    if (fame < goal) return goal;
  return fame;
}

// The fame a kill earns the character, and the experience: the field's enemies' Exp in
// objects.xml (a slime's, the warlord's).
constexpr int32_t kMonsterFame = 2, kGodFame = 25;
constexpr int32_t kMonsterExperience = 5, kGodExperience = 800;
// Whole-number division: 1 + 10 / 5 = 3 health and 1 + 15 / 5 = 4 magic a second. Worn vitality
// and wisdom do not enter here.
constexpr int32_t kHealthPerSecond = 1 + kVitality / 5, kMagicPerSecond = 1 + kWisdom / 5;

}  // namespace

// Null when the item has no rule, which callers must check. The pointer leads into the constant
// table and stays valid.
const ItemRule* item_rule(int32_t item) {
  for (const ItemRule& rule : kItemRules)
    if (rule.item == item) return &rule;
  return nullptr;
}

// Slots 0 to 3 are worn, 4 to 11 are the inventory, and -1 marks an empty slot.
PlayerState::PlayerState()
    : slots{item::kOakWand,
            -1,
            item::kApprenticeRobe,
            item::kRingOfVigor,
            item::kHealthPotion,
            item::kOakShield,
            item::kIronSword,
            -1,
            -1,
            -1,
            -1,
            -1} {
  // Needs the slots filled first: for a level 1 wizard the ring in slot 3 lifts the maximum from
  // 100 to 140.
  hp = max_hp();
  mp = max_mp();
}

// Runs the default constructor first, so whatever the record does not set, such as an empty name,
// keeps its default.
PlayerState::PlayerState(int32_t char_id, const PlayedCharacter& character) : PlayerState() {
  this->char_id = char_id;
  account_id = character.account_id;
  fame = character.account_fame;
  if (!character.name.empty()) name = character.name;
  skin = character.skin;
  char_fame = character.fame;
  object_type = character.object_type;
  level = character.level;
  exp = character.exp;
  exp_goal = character.exp_goal;
  guild = character.guild;
  // A short equipment list empties the remaining worn slots; otherwise the starting items would
  // stay on.
  for (size_t k = 0; k < 4; ++k) slots[k] = k < character.equipment.size() ? character.equipment[k] : -1;
  // Without a carried record the starting inventory stays in slots 4 and up.
  if (character.carried) {
    std::copy(character.carried->inventory.begin(), character.carried->inventory.end(), slots.begin() + 4);
    health_potions = character.carried->health_potions;
    magic_potions = character.carried->magic_potions;
    listed = character.carried->listed;
  }
  // Filled again, because the default constructor used the maxima of its own class, level and
  // items.
  hp = max_hp();
  mp = max_mp();
}

int32_t PlayerState::worn_bonus(uint8_t stat) const {
  int32_t bonus = 0;
  // Only the four worn slots count; a ring in the inventory gives nothing.
  for (size_t k = 0; k < 4; ++k) {
    const ItemRule* rule = item_rule(slots[k]);
    if (!rule) continue;
    for (const auto& [worn_stat, amount] : rule->worn)
      if (amount != 0 && worn_stat == stat) bonus += amount;
  }
  return bonus;
}

int32_t PlayerState::max_hp() const {
  // A knight at level 5 with the Ring of Vigor has 200 + 10 × 4 + 40 = 280. A level below 1 counts
  // as 1, so it takes nothing away.
  return class_base(object_type).max_hp + kHealthPerLevel * (std::max(level, 1) - 1) + worn_bonus(0);
}

int32_t PlayerState::max_mp() const {
  return class_base(object_type).max_mp + kMagicPerLevel * (std::max(level, 1) - 1) + worn_bonus(3);
}

// Defence gained from elixirs belongs to the character and stays whatever is worn.
int32_t PlayerState::defense() const { return defense_gained + worn_bonus(21); }

// Health and magic are clipped only in the values sent. After the ring comes off, hp may still be
// 140 while 100 is reported, until regenerate() or a consumed item clips it.
std::vector<proto::StatEntry> PlayerState::stats() const {
  // 0 and 1 health, 3 and 4 magic, 7 the level, 5 and 6 the experience needed and gained, 20 attack,
  // 21 defence, 22 speed, 26 vitality, 27 wisdom, 28 dexterity, 31 the name, 39 fame, 65 and 66
  // the potions in the quick slots; 46 to 53 what the worn items add to health, magic, attack,
  // defence, speed, vitality, wisdom and dexterity.
  std::vector<proto::StatEntry> stats = {{31, name},
                                         {1, std::min(hp, max_hp())},
                                         {0, max_hp()},
                                         {4, std::min(mp, max_mp())},
                                         {3, max_mp()},
                                         {7, level},
                                         {5, exp_goal},
                                         {6, exp},
                                         {20, 12 + worn_bonus(20)},
                                         {21, defense()},
                                         {22, 50 + worn_bonus(22)},
                                         {26, kVitality + worn_bonus(26)},
                                         {27, kWisdom + worn_bonus(27)},
                                         {28, 75 + worn_bonus(28)},
                                         {39, fame},
                                         {57, char_fame + life.fame_earned},
                                         {58, fame_goal(char_fame + life.fame_earned)},
                                         {kHealthPotionCountStat, health_potions},
                                         {kMagicPotionCountStat, magic_potions}};
  // The position decides the stat number: attack (20) is third, so its bonus goes out as 48.
  // Reordering the list would mislabel the bonuses.
  constexpr uint8_t kBoosted[] = {0, 3, 20, 21, 22, 26, 27, 28};
  for (uint8_t k = 0; k < std::size(kBoosted); ++k) stats.push_back({uint8_t(46 + k), worn_bonus(kBoosted[k])});
  // The twelve slots take the numbers 8 to 19, just below attack at 20.
  for (size_t k = 0; k < slots.size(); ++k) stats.push_back({static_cast<uint8_t>(8 + k), slots[k]});
  if (skin != 0) stats.push_back({76, skin});
  return stats;
}

// char_fame keeps the value it was loaded with and this life's fame is counted apart, so the total
// is their sum. Minutes are rounded down: 119,999 ms is 1.
DeathRecord PlayerState::death_record(const std::string& killed_by) const {
  return {.account_id = account_id,
          .char_id = char_id,
          .killed_by = killed_by,
          .level = level,
          .base_fame = char_fame + life.fame_earned,
          .shots = life.shots,
          .shots_that_damage = life.shots_that_damage,
          .monster_kills = life.monster_kills,
          .god_kills = life.god_kills,
          .tiles = static_cast<int32_t>(life.squares.size()),
          .minutes_active = static_cast<int32_t>(life.alive_ms / 60000)};
}

// Experience is a running total that is not reset at a new level, and the loop lets one kill raise
// several levels. Current health and magic are not refilled.
void PlayerState::count_kill(bool god) {
  ++(god ? life.god_kills : life.monster_kills);
  life.fame_earned += god ? kGodFame : kMonsterFame;
  exp += god ? kGodExperience : kMonsterExperience;
  while (level < testpeer::kMaxLevel && exp >= testpeer::experience_at_level(level + 1)) ++level;
  exp_goal = testpeer::experience_at_level(level + 1);
}

// The counterpart of the loading constructor, with the same split of the slots at 4. Current
// health and magic are not included, as loading fills them up.
CharacterProgress PlayerState::progress() const {
  CharacterProgress out{
      .account_id = account_id,
      .char_id = char_id,
      .level = level,
      .exp = exp,
      .fame = char_fame + life.fame_earned,
      .carried = {.health_potions = health_potions, .magic_potions = magic_potions, .listed = listed},
      .name = name,
      .account_fame = fame,
      .guild = guild};
  std::copy(slots.begin(), slots.begin() + 4, out.equipment.begin());
  std::copy(slots.begin() + 4, slots.end(), out.carried.inventory.begin());
  return out;
}

int PlayerState::free_inventory_slot() const {
  for (size_t k = 4; k < slots.size(); ++k)
    if (slots[k] == -1) return static_cast<int>(k);
  // Callers must check for -1 before they use the result as an index.
  return -1;
}

void PlayerState::regenerate(int32_t elapsed_ms) {
  if (dead || elapsed_ms <= 0) return;
  life.alive_ms += elapsed_ms;
  regenerated_ms += elapsed_ms;
  // Only whole seconds heal, and the remainder is kept: after four ticks of 300 ms, one second is
  // credited and 200 ms wait. Without that remainder, ticks shorter than a second would never
  // heal.
  const int32_t seconds = regenerated_ms / 1000;
  regenerated_ms %= 1000;
  hp = std::min(max_hp(), hp + seconds * kHealthPerSecond);
  mp = std::min(max_mp(), mp + seconds * kMagicPerSecond);
}

bool PlayerState::take_effect(int32_t item) {
  const ItemRule* rule = item_rule(item);
  // Refused before anything changes, so the caller can leave the item in its slot.
  if (!rule || !rule->consumed) return false;
  // A health potion at 90 of 140 ends at 140, not 190. At full health it still counts as taken.
  hp = std::min(max_hp(), hp + rule->heals);
  mp = std::min(max_mp(), mp + rule->refills);
  defense_gained += rule->defense;
  return true;
}

}  // namespace qlm::tools
