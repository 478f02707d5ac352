#pragma once
// The account service's records for tests and the local run: a few accounts with characters,
// their guild, and the world servers to list. Kept in memory; nothing is written anywhere.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qlm::account_service {

struct Character {
  int32_t id = 0;
  uint16_t object_type = 0x0300;
  int32_t level = 1;
  int32_t exp = 0;
  int32_t fame = 0;
  bool dead = false;
  std::vector<int32_t> equipment;
  std::string killed_by;  // for a dead character
};

struct Account {
  int32_t id = 0;
  std::string email;  // or a guest account's GUID
  std::string password;
  std::string name;
  bool guest = false;
  int32_t credits = 1000;
  int32_t fame = 0;
  int32_t max_chars = 2;
  std::vector<Character> chars;
  std::vector<uint16_t> owned_skins;
  std::vector<int32_t> potions{0, 0, 0, 0, 0, 0, 0, 0};
};

struct WorldServer {
  std::string name;
  std::string host;
  uint16_t port = 2050;
};

struct Guild {
  std::string name = "Lanternwardens";
  std::string board = "Meet at the fountain.";
};

struct AccountStore {
  std::map<std::string, Account> accounts;  // by email or GUID
  std::vector<WorldServer> servers;
  Guild guild;
  int32_t next_account_id = 1;
  int32_t next_char_id = 1;
  uint32_t next_guest = 1;

  // Two accounts ("tester@zarnhollow.test" with two characters, one dead, and
  // "second@zarnhollow.test" with none) and one world server on 127.0.0.1 at `world_port`.
  static AccountStore sample(uint16_t world_port);

  Account& add_account(std::string email, std::string password, std::string name);
  // The account when the password matches it.
  Account* sign_in(const std::string& email, const std::string& password);
  // The character of any account with this account id and character id.
  const Character* find_character(int32_t account_id, int32_t char_id) const;
};

}  // namespace qlm::account_service
