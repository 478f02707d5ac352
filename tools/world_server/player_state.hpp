#pragma once
// The visiting player as the server keeps it: the character it plays, health and magic, the four
// equipment slots, the eight inventory slots and the two quick potion slots, carried from map to
// map on one connection's greeting. The stats it shows are its class's, its level's and its
// equipment's together.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "proto/records.hpp"
#include "world_server/world_layout.hpp"

namespace qlm::tools {

// An item the player put on the market: off the inventory until it is taken back.
struct Listing {
  int32_t id = 0;  // the offer's; the made-up sellers' offers have ids far above these
  int32_t item = 0;
  int32_t price = 0;
  int32_t end_time = 0;  // seconds since 1970
  bool operator==(const Listing&) const = default;
};

// What a character carries besides what it wears: the eight inventory slots (-1 for an empty
// one), the potions in the two quick slots and the items it has on the market.
struct CarriedItems {
  std::array<int32_t, 8> inventory{};
  int32_t health_potions = 0, magic_potions = 0;
  std::vector<Listing> listed;
  bool operator==(const CarriedItems&) const = default;
};

// A character of the account service as the world plays it.
struct PlayedCharacter {
  int32_t account_id = 0;
  int32_t account_fame = 0;  // what the market takes
  int32_t object_type = 0;   // the class
  int32_t level = 1;
  int32_t exp = 0;
  int32_t exp_goal = 0;                      // the experience of the next level
  std::vector<int32_t> equipment;            // up to four slots, -1 for an empty one
  std::string name = {};                     // the account's
  int32_t skin = 0;                          // the skin's object type, 0 for the class's own look
  int32_t fame = 0;                          // the character's own
  std::optional<CarriedItems> carried = {};  // none for a character that has not played yet
  std::string guild = {};                    // the account's, empty when it is in none
};

// What of a character outlasts its visit, for the account service to keep: its level,
// experience, fame, what it wears and carries, and its account's name, fame and guild.
struct CharacterProgress {
  int32_t account_id = 0;
  int32_t char_id = 0;
  int32_t level = 1;
  int32_t exp = 0;
  int32_t fame = 0;  // the character's own, with what this life earned
  std::array<int32_t, 4> equipment{};
  CarriedItems carried;
  std::string name;
  int32_t account_fame = 0;
  std::string guild;
  bool operator==(const CharacterProgress&) const = default;
};

// The stats that a worn item raises, that a used item gives, and the magic an ability costs, for
// the items of the local world (as the sample assets' items.xml describes them).
struct ItemRule {
  int32_t item = 0;
  std::array<std::pair<uint8_t, int32_t>, 3> worn{};  // stat type and amount; amount 0 ends the list
  int32_t heals = 0;       // health when used
  int32_t refills = 0;     // magic when used
  int32_t defense = 0;     // for good, when used
  int32_t magic_cost = 0;  // of an ability
  bool consumed = false;   // a used item is gone
};
const ItemRule* item_rule(int32_t item);

// The quick potion slots: the slot id the client names, the potion and the stat of its count.
inline constexpr uint8_t kHealthQuickSlot = 254;
inline constexpr uint8_t kMagicQuickSlot = 255;
inline constexpr uint8_t kHealthPotionCountStat = 65;
inline constexpr uint8_t kMagicPotionCountStat = 66;
inline constexpr int32_t kQuickSlotCapacity = 6;

// What the character did since it was loaded, for the record of its death.
struct LifeRecord {
  int32_t shots = 0;
  int32_t shots_that_damage = 0;
  int32_t monster_kills = 0;
  int32_t god_kills = 0;
  int32_t fame_earned = 0;
  int64_t alive_ms = 0;
  std::set<std::tuple<int, int, int>> squares;  // map, x and y of every square stood on
};

// The character's death as the world reports it to the account service.
struct DeathRecord {
  int32_t account_id = 0;
  int32_t char_id = 0;
  std::string killed_by;
  int32_t level = 0;
  int32_t base_fame = 0;  // the character's fame with what this life earned
  int32_t shots = 0, shots_that_damage = 0, monster_kills = 0, god_kills = 0;
  int32_t tiles = 0;            // squares walked
  int32_t minutes_active = 0;   // whole minutes alive
  bool operator==(const DeathRecord&) const = default;
};

struct PlayerState {
  std::string name = "Tester";
  // The character loaded (0 until a load), its account and class. Without an account service the
  // world plays the sample wizard.
  int32_t char_id = 0;
  int32_t account_id = 0;
  int32_t object_type = layout::type::kWizard;
  int32_t level = 5;
  int32_t exp = 340;
  int32_t exp_goal = 1000;
  int32_t hp = 100;
  int32_t mp = 100;
  int32_t defense_gained = 0;  // from elixirs drunk
  int32_t fame = 250;          // the account's (stat 39)
  int32_t char_fame = 0;       // the character's own (stat 57)
  int32_t skin = 0;            // stat 76 when not 0
  std::string guild;           // the account's, empty when it is in none
  LifeRecord life;
  int32_t gold = 75;   // kept here only: the merchant takes it
  int32_t health_potions = 2, magic_potions = 1;  // in the quick slots
  std::vector<Listing> listed;                    // on the market
  float x = 0, y = 0;  // as the client last reported it
  // Stats 8 to 19: equipment, then inventory; -1 is an empty slot.
  std::array<int32_t, 12> slots{};
  bool dead = false;
  int32_t regenerated_ms = 0;  // of health and magic not yet turned into whole points

  PlayerState();
  // The sample player playing character `char_id` of the account service: its class, level,
  // experience, equipment and its account's fame; full health.
  PlayerState(int32_t char_id, const PlayedCharacter& character);

  int32_t max_hp() const;
  int32_t max_mp() const;
  int32_t defense() const;
  // Every stat the client shows of the player.
  std::vector<proto::StatEntry> stats() const;
  // The first empty inventory slot (4 to 11), or -1 when the inventory is full.
  int free_inventory_slot() const;
  // Health and magic come back over `elapsed_ms` while the player lives.
  void regenerate(int32_t elapsed_ms);
  // The record of the death of this character by `killed_by`.
  DeathRecord death_record(const std::string& killed_by) const;
  // An enemy the player killed: a god counts apart, and each gives fame and experience.
  void count_kill(bool god);
  // What the account service keeps of this character.
  CharacterProgress progress() const;
  // What an item used gives (health, magic, defence); false for an item that cannot be used.
  bool take_effect(int32_t item);

 private:
  // The amount that worn items add to a stat.
  int32_t worn_bonus(uint8_t stat) const;
};

}  // namespace qlm::tools
