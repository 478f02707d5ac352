#pragma once
// The account service's records for tests and the local run: a few accounts with characters,
// their guild, and the world servers to list. Kept in memory; the program keeps the accounts in
// a file too (account_file.hpp). Passwords are kept only as salted hashes.

#include <cstdint>
#include <string_view>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace qlm::account_service {

// What a character did in the life that its death ended, as the memorial tells it.
struct DeathStats {
  int32_t shots = 0;
  int32_t shots_that_damage = 0;
  int32_t monster_kills = 0;
  int32_t god_kills = 0;
  int32_t tiles = 0;
  int32_t minutes_active = 0;
  bool operator==(const DeathStats&) const = default;
};

// An item a character has on the market: its offer's id, the price and when it ends (seconds
// since 1970).
struct ListedItem {
  int32_t id = 0;
  int32_t item = 0;
  int32_t price = 0;
  int32_t end_time = 0;
  bool operator==(const ListedItem&) const = default;
};

// What a living character carries besides its equipment, as the world last saved it.
struct Belongings {
  std::vector<int32_t> inventory;  // eight slots, -1 for an empty one
  int32_t health_potions = 0;
  int32_t magic_potions = 0;
  std::vector<ListedItem> listed;  // on the market, off the inventory
  bool operator==(const Belongings&) const = default;
};

struct Character {
  int32_t id = 0;
  uint16_t object_type = 0x0300;
  int32_t level = 1;
  int32_t exp = 0;
  int32_t fame = 0;  // the character's own; at its death, the total its memorial shows
  bool dead = false;
  std::vector<int32_t> equipment;
  std::string killed_by;                 // for a dead character
  int32_t texture = 0;                   // a skin's object type, 0 for the class's own look
  std::string grave_title;               // for a dead character: the graveyard's line
  std::string died_in;                   // for a dead character: the world it fell in
  int64_t died_at = 0;                   // for a dead character: seconds since 1970
  DeathStats stats;                      // for a dead character
  std::optional<Belongings> belongings;  // none until the world saves it: the world's starting bag
};

// Seconds since 1970, now.
int64_t unix_now();

struct ClassRecord {
  int32_t best_level = 0;
  int32_t best_fame = 0;
};

struct Account {
  int32_t id = 0;
  std::string email;  // or a guest account's GUID
  std::string password_salt;  // hex
  std::string password_hash;  // hex, of the salt and the password
  std::string name;
  bool guest = false;
  std::string guild;  // the guild's name, empty when it is in none
  int32_t credits = 1000;
  int32_t fame = 0;
  int32_t max_chars = 2;
  std::vector<Character> chars;
  std::vector<uint16_t> owned_skins;
  std::map<uint16_t, ClassRecord> class_records;  // by class object type
  std::vector<int32_t> potions{0, 0, 0, 0, 0, 0, 0, 0};
};

struct WorldServer {
  std::string name;
  std::string host;
  uint16_t port = 2050;
  float usage = 0.25f;
  std::string usage_text;
  bool admin_only = false;
};

// The guild of the sample accounts.
inline constexpr std::string_view kSampleGuild = "Lanternwardens";

struct Guild {
  std::string name = std::string(kSampleGuild);
  std::string board = "Meet at the fountain.";
};

struct AccountStore {
  std::map<std::string, Account> accounts;  // by email or GUID
  std::map<uint16_t, int32_t> skin_prices;  // the skins for sale, by object type, and their gold
  std::vector<WorldServer> servers;
  Guild guild;                                                     // the sample accounts'
  std::map<std::string, std::string, std::less<>> founded_boards;  // of the guilds founded since, by name
  int32_t next_account_id = 1;
  int32_t next_char_id = 1;
  uint32_t next_guest = 1;

  // "tester@zarnhollow.test" (three living characters, two fallen ones, class records and a
  // skin), "second@zarnhollow.test" with none, both in the sample guild, ten accounts whose fallen characters
  // fill the fame lists, and three world servers, all on 127.0.0.1 at `world_port`, at different loads.
  static AccountStore sample(uint16_t world_port);

  Account& add_account(std::string email, const std::string& password, std::string name);
  // The account when the password matches it.
  Account* sign_in(const std::string& email, const std::string& password);
  // The character of any account with this account id and character id.
  const Character* find_character(int32_t account_id, int32_t char_id) const;
  // The account signed in as `email` (any account when the email is empty) that has the living
  // character `char_id`, and that character; null when there is none.
  std::pair<const Account*, const Character*> character_of(const std::string& email, int32_t char_id) const;
  // A new living character of level 1 for the account signed in as `email`, of the class `type`
  // with the skin `texture` (0 for the class's own look), wielding the class's first weapon;
  // null when there is no such account or it has no free character slot.
  const Character* create_character(const std::string& email, uint16_t type, int32_t texture);
  // A living character of any account falls, killed by `killed_by` in `world`, with `fame` of
  // its own and what it did; false when no living character has that id. Its fame answer and the
  // graveyard then tell of it, and its fame joins its account's.
  bool record_death(int32_t char_id, const std::string& killed_by, const std::string& world, int32_t fame,
                    const DeathStats& stats);
  // The board of the guild of that name (empty for a guild that has none yet).
  std::string& board_of(const std::string& guild_name);
  // The account buys the skin at its price; the reason when it cannot.
  std::optional<std::string> buy_skin(Account& account, int32_t skin) const;
};

// A password's salted hash against the account's; a new salt and hash for a new password.
bool password_matches(const Account& account, const std::string& password);
void set_password(Account& account, const std::string& password);

// The skins that the game data (the text of classes.xml) offers for sale and the price the client
// shows for each: its "Cost", 300 gold without one. Skins kept from the skin screen or unlocked
// otherwise are not for sale.
base::Result<std::map<uint16_t, int32_t>> read_skin_prices(std::string_view classes_xml);

}  // namespace qlm::account_service
